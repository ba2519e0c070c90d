/*
 * Keeps users in an ini file: [Index] lists the names, each user has a section holding Name,
 * scrambled Pword and Level, and [Defaults] holds an entry count. UserDatabase reopens that file
 * on every call. UserSession logs a user in against it, holds the rights bits and logs refusals.
 * PasswordManagerModel backs a dialog with a name list and a selection, and checks typed records
 * before handing them to the database.
 */
#include "workspace/engine/users.h"

#include "platform/ini.h"
#include "platform/paths.h"
#include "platform/textfile.h"

#include <algorithm>
#include <array>
#include <set>

namespace mrw {

namespace {

// Every password byte is XORed with this byte, so applying it twice gives back the text.
constexpr char PasswordKey = static_cast<char>(0x9C);
constexpr const char* IndexSection = "Index";
constexpr const char* DefaultsSection = "Defaults";
constexpr const char* EntriesKey = "_Entries";
constexpr const char* RecordExists = "A record with that name already exists";
constexpr const char* Caption = "MARROWIN";

struct RightText {
    const char* caption;
    const char* refused;
};

// The caption and log lookups index this table by right number, so each entry's position is its
// right.
constexpr std::array<RightText, RightCount> RightTexts{{
    {"Change System Settings", "Failed Attempt to Change System Settings"},
    {"Overwrite Files", "Failed Attempt to Overwrite File"},
    {"Change Folders", "Failed Attempt to Change Folders"},
    {"Change Passwords", "Failed Attempt to Change Passwords"},
    {"Edit Files", "Failed Attempt to Edit Files"},
    {"DNC Transfers", "Failed Attempt to Run DNC"},
    {"Job Database (Read Only)", "Failed Attempt to Start Job Database (RO)"},
    {"Job Database (Full Access)", "Failed Attempt to Start Job Database"},
}};

bool validRight(int right)
{
    return right >= 0 && right < RightCount;
}

// Keeps at most `limit` characters and drops trailing characters below code 33.
std::string trimTrailingBlanks(std::string text, std::size_t limit)
{
    // The cut comes before the trim, so blanks left at the cut are dropped too: "ab  c" with limit
    // 4 gives "ab".
    if (text.size() > limit)
        text.resize(limit);
    while (!text.empty() && static_cast<unsigned char>(text.back()) < 33)
        text.pop_back();
    return text;
}

// Letters a to z in upper case; every other byte as it is.
std::string upperLetters(std::string_view text)
{
    return platform::upperAscii(text);
}

} // namespace

std::string rightCaption(int right)
{
    return validRight(right) ? RightTexts[static_cast<std::size_t>(right)].caption : "";
}

std::string refusedRightLogLine(int right)
{
    return validRight(right) ? RightTexts[static_cast<std::size_t>(right)].refused : "";
}

std::string ScramblePassword(std::string_view text)
{
    // Each byte is XORed alone, so the length never changes.
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(c ^ PasswordKey);
    return out;
}

bool isReservedUserName(std::string_view name)
{
    // Compared without case, so "index" and "DEFAULTS" are reserved too.
    return platform::equalsNoCase(name, IndexSection) || platform::equalsNoCase(name, DefaultsSection);
}

std::string reservedUserNameMessage(std::string_view name)
{
    return "\"" + std::string(name) + "\" cannot be used as a user name";
}

// ---------------------------------------------------------------------------------

UserDatabase::UserDatabase(std::string name) : m_path(platform::IniFile(name).path()) {}

bool UserDatabase::unreadable() const
{
    return platform::IniFile(m_path).unreadable();
}

namespace {

// The users of [Index]: "<name>=#" lines, or names with a record of their own. The keys
// a record written into [Index] itself left there (Name, Pword, Level) are no users, and
// neither are the database's own sections.
std::vector<std::string> indexNames(const platform::IniReader& ini)
{
    // Section names are stored in upper case, so a key matches its record whatever case each was
    // written in.
    std::set<std::string> records;
    for (const auto& section : ini.sections())
        records.insert(platform::upperAscii(section));
    std::vector<std::string> names;
    for (auto& [name, value] : ini.entries(IndexSection))
        if (!isReservedUserName(name) && (value == "#" || records.count(platform::upperAscii(name))))
            names.push_back(std::move(name));
    // Sorted without case; the stable sort keeps names that differ only in case in file order.
    std::stable_sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return platform::upperAscii(a) < platform::upperAscii(b);
    });
    return names;
}

bool listed(const std::vector<std::string>& names, const std::string& name)
{
    return std::any_of(names.begin(), names.end(), [&](const std::string& n) { return platform::equalsNoCase(n, name); });
}

void writeRecord(platform::IniEdit& ini, const UserRec& rec)
{
    // Guards insert and modify alike: a record named Index or Defaults would write Name, Pword and
    // Level into the database's own sections.
    if (isReservedUserName(rec.Name))
        throw UserDatabaseError(reservedUserNameMessage(rec.Name));
    ini.writeString(rec.Name, "Name", rec.Name);
    // An empty password leaves no Pword key, which find reads back as "".
    if (rec.Pword.empty())
        ini.eraseKey(rec.Name, "Pword");
    else
        ini.writeString(rec.Name, "Pword", rec.Pword);
    ini.writeInt(rec.Name, "Level", rec.Level);
}

} // namespace

bool UserDatabase::damaged() const
{
    // A missing file is a first use, not damage.
    if (!platform::fileExists(m_path))
        return false;
    const platform::IniFile ini(m_path);
    // A file that cannot be read is left to unreadable(), and a file with a listed user is sound.
    if (ini.unreadable() || !indexNames(ini).empty())
        return false;
    // No user listed: a first use only when nothing in the file speaks of a user, neither
    // a count above 0, nor a line in [Index], nor a record. A list that lost its [Index]
    // keeps at least the "_Entries=0" an emptied database writes.
    const bool emptied = ini.readString(DefaultsSection, EntriesKey) == "0";
    // Without the "_Entries=0" mark, a missing [Index] or any stored count means damage, for
    // example "_Entries=3" in [Defaults] with no names listed.
    if (!emptied && (!ini.hasSection(IndexSection) || ini.hasKey(DefaultsSection, EntriesKey)))
        return true;
    // Keys in [Index] that are not users, such as those left by a record written into [Index],
    // still mean damage.
    if (!ini.entries(IndexSection).empty())
        return true;
    const auto sections = ini.sections();
    // Last, any section other than Index and Defaults shows a record that has dropped out of the
    // list.
    return std::any_of(sections.begin(), sections.end(), [](const std::string& s) { return !isReservedUserName(s); });
}

std::vector<std::string> UserDatabase::names() const
{
    return indexNames(platform::IniFile(m_path));
}

std::optional<UserRec> UserDatabase::find(const std::string& name) const
{
    // Only listed names are searched, so a section without an [Index] entry is never found; the
    // first match without case wins.
    for (const auto& key : names()) {
        if (!platform::equalsNoCase(key, name))
            continue;
        const platform::IniFile ini(m_path);
        UserRec rec;
        // Missing keys fall back: Name to the key, Pword to "" and Level to 0.
        rec.Name = ini.readString(key, "Name", key);
        rec.Pword = ini.readString(key, "Pword", "");
        rec.Level = ini.readInt(key, "Level", 0);
        return rec;
    }
    return std::nullopt;
}

void UserDatabase::insert(const UserRec& rec) const
{
    platform::IniFile(m_path).edit([&](platform::IniEdit& ini) {
        const auto existing = indexNames(ini);
        if (listed(existing, rec.Name))
            throw UserDatabaseError(RecordExists);
        if (static_cast<int>(existing.size()) >= MaxUsers)
            throw UserDatabaseError("The user database is full");
        if (!ini.hasSection(IndexSection)) { // a new database, in the record database's layout
            ini.addSection(IndexSection);
            ini.writeInt(DefaultsSection, EntriesKey, 0);
        }
        ini.writeString(IndexSection, rec.Name, "#");
        writeRecord(ini, rec);
        // The count is rewritten from the listed names plus the new one, not incremented from the
        // stored value.
        ini.writeInt(DefaultsSection, EntriesKey, static_cast<int>(existing.size()) + 1);
    });
}

void UserDatabase::modify(const std::string& oldName, const UserRec& rec) const
{
    platform::IniFile(m_path).edit([&](platform::IniEdit& ini) {
        // A change of case only rewrites the record; the [Index] key keeps its old spelling.
        if (platform::equalsNoCase(oldName, rec.Name)) {
            writeRecord(ini, rec); // the same section: names compare without case
            return;
        }
        // A rename to a name another user holds fails before anything is erased.
        if (listed(indexNames(ini), rec.Name))
            throw UserDatabaseError(RecordExists);
        ini.eraseKey(IndexSection, oldName);
        ini.eraseSection(oldName);
        ini.writeString(IndexSection, rec.Name, "#");
        writeRecord(ini, rec);
    });
}

void UserDatabase::remove(const std::string& name) const
{
    platform::IniFile(m_path).edit([&](platform::IniEdit& ini) {
        ini.eraseKey(IndexSection, name);
        // Erasing a reserved name's section would remove the database's own section, so only its
        // [Index] key goes.
        if (!isReservedUserName(name))
            ini.eraseSection(name);
        // The count is taken again after the erase, so removing a name that was never listed
        // leaves it right.
        ini.writeInt(DefaultsSection, EntriesKey, static_cast<int>(indexNames(ini).size()));
    });
}

// ---------------------------------------------------------------------------------

UserSession::UserSession(UserDatabase database, ActivityLog& log) : m_database(std::move(database)), m_log(log) {}

void UserSession::show(const std::string& text, platform::MessageKind kind)
{
    // Without a prompter the message is dropped, but the callers still write their log lines.
    if (m_prompter)
        m_prompter->message(Caption, text, kind, platform::Buttons::Ok);
}

bool UserSession::CheckPrivilege(int right, bool showRefusal)
{
    // With security off every right is granted, even one out of range.
    if (!m_useSecure)
        return true;
    const bool granted = validRight(right) && TestPrivilegeBit(right);
    if (!showRefusal || granted)
        return granted;
    show("Insufficient Priviliges for this Function", platform::MessageKind::Warning);
    m_log.write(refusedRightLogLine(right));
    return false;
}

bool UserSession::LoginUser(LoginAsker& asker)
{
    // Users that cannot be read are not "no users": nobody logs in.
    if (m_database.unreadable()) {
        show("Cannot read " + m_database.path() + ": login refused", platform::MessageKind::Error);
        m_log.write("Login Failed, Cannot Read the User List");
        return false;
    }
    // Nor is a damaged one: taking it for an empty database would grant every right.
    if (m_database.damaged()) {
        show(m_database.path() + " is damaged: login refused", platform::MessageKind::Error);
        m_log.write("Login Failed, The User File Is Damaged");
        return false;
    }
    // A sound but empty database grants every right with no login and no user name.
    if (m_database.empty()) {
        m_rights = AllRights;
        return true;
    }
    for (;;) {
        const auto answer = asker.askLogin();
        // Cancelling ends with false; a wrong name or password asks again.
        if (!answer)
            return false;
        m_userName = answer->userName;
        const auto rec = m_database.find(m_userName);
        if (!rec) {
            show("Invalid User Name", platform::MessageKind::Error);
            m_log.write("Login Failed, Invalid User Name [" + m_userName + "]");
            continue;
        }
        // A record with no password accepts any typed one. Otherwise letters compare without case,
        // so "Abc" matches "ABC".
        if (!rec->Pword.empty()
            && upperLetters(UnscramblePassword(rec->Pword)) != upperLetters(answer->password)) {
            show("Invalid Password", platform::MessageKind::Error);
            // The typed password never goes into the log: it may be another user's.
            m_log.write("Login Failed, Invalid Password [" + m_userName + "]");
            continue;
        }
        m_log.write(">>> Login: User Name [" + m_userName + "] <<<");
        m_rights = rec->Level;
        return true;
    }
}

void UserSession::LogOff()
{
    m_log.write("Log Off: User Name [" + m_userName + "]");
    // Rights drop to none, even when the login granted all of them for an empty database.
    m_rights = 0;
    m_userName.clear();
}

UserSession& userSession()
{
    // One session serves the whole program; it is made on the first call.
    static UserSession session(UserDatabase("TKZPWL.INI"), activityLog());
    return session;
}

// ---------------------------------------------------------------------------------

PasswordManagerModel::PasswordManagerModel(const UserDatabase& database) : m_database(database) {}

void PasswordManagerModel::reload()
{
    m_names = m_database.names();
    // Reloading selects the first user, or nothing (-1) when there are none.
    m_selected = m_names.empty() ? -1 : 0;
}

void PasswordManagerModel::select(int index)
{
    m_selected = index >= 0 && index < static_cast<int>(m_names.size()) ? index : -1;
}

PasswordManagerModel::Shown PasswordManagerModel::shownUser() const
{
    if (m_selected < 0)
        return {{}, {}, 0xFF}; // a new user starts with every right
    const auto rec = m_database.find(m_names[static_cast<std::size_t>(m_selected)]);
    // A name that vanished from the file since the last reload also shows as a new user.
    if (!rec)
        return {{}, {}, 0xFF};
    return {rec->Name, UnscramblePassword(rec->Pword), rec->Level};
}

namespace {

// The database's reader takes a value wrapped in one pair of quotes for quoted text
// and drops them, so such a value never reads back as it was written.
bool quotedInDatabase(std::string_view value)
{
    // For example, "'ab'" and "\"x\"" count as quoted, while a lone quote or mismatched quotes do
    // not.
    return value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front();
}

} // namespace

std::optional<UserRec> PasswordManagerModel::buildUserRecord(const Shown& typed, std::string& error)
{
    std::string name = trimTrailingBlanks(typed.name, UserFieldLimit);
    // Leading blanks and tabs go after the trailing ones, so a name of blanks only ends up empty.
    name.erase(0, std::min(name.find_first_not_of(" \t"), name.size()));
    const std::string password = trimTrailingBlanks(typed.password, UserFieldLimit);
    if (name.empty()) {
        error = "You must enter a name";
        return std::nullopt;
    }
    // These characters would break a section or key name in the ini syntax.
    if (name.find_first_of("[]=;") != std::string::npos) {
        error = "A user name cannot hold \"[\", \"]\", \"=\" or \";\"";
        return std::nullopt;
    }
    if (std::any_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 32 || c == 127; })) {
        error = "A user name cannot hold control characters";
        return std::nullopt;
    }
    if (isReservedUserName(name)) {
        error = reservedUserNameMessage(name);
        return std::nullopt;
    }
    if (quotedInDatabase(name)) {
        error = "A user name cannot begin and end with a quote";
        return std::nullopt;
    }
    // The scrambled password is one line of the database; a character that would
    // scramble into a line end, a blank or a quote could not be read back.
    for (char c : password) {
        const auto scrambled = static_cast<unsigned char>(c ^ PasswordKey);
        if (scrambled < 33 || scrambled == '"') {
            error = std::string("The password cannot hold the character \"") + c + "\"";
            return std::nullopt;
        }
    }
    // Checked on the scrambled form, since that is what the file stores.
    if (quotedInDatabase(ScramblePassword(password))) {
        error = std::string("The password cannot begin and end with the character \"") + password.front() + "\"";
        return std::nullopt;
    }
    // Only the low 8 bits of the level are kept.
    return UserRec{name, ScramblePassword(password), typed.level & 0xFF};
}

std::string PasswordManagerModel::insert(const Shown& typed)
{
    std::string error;
    const auto rec = buildUserRecord(typed, error);
    if (!rec)
        return error;
    try {
        m_database.insert(*rec);
    } catch (const std::exception& e) {
        return e.what();
    }
    // The new name is appended unsorted until the next reload, and it becomes the selection.
    m_names.push_back(rec->Name);
    m_selected = static_cast<int>(m_names.size()) - 1;
    return {};
}

std::string PasswordManagerModel::modify(const Shown& typed)
{
    if (m_selected < 0)
        return {};
    std::string error;
    const auto rec = buildUserRecord(typed, error);
    if (!rec)
        return error;
    try {
        m_database.modify(m_names[static_cast<std::size_t>(m_selected)], *rec);
    } catch (const std::exception& e) {
        return e.what();
    }
    m_names[static_cast<std::size_t>(m_selected)] = rec->Name;
    return {};
}

std::string PasswordManagerModel::deleteQuestion() const
{
    if (m_selected < 0)
        return {};
    const auto rec = m_database.find(m_names[static_cast<std::size_t>(m_selected)]);
    // Shows the stored Name when the record is still found, and the listed key otherwise.
    const std::string name = rec ? rec->Name : m_names[static_cast<std::size_t>(m_selected)];
    return "Are you sure you want to delete \"" + name + "\"?";
}

std::string PasswordManagerModel::deleteSelected()
{
    if (m_selected < 0)
        return {};
    try {
        m_database.remove(m_names[static_cast<std::size_t>(m_selected)]);
    } catch (const std::exception& e) {
        return e.what();
    }
    m_names.erase(m_names.begin() + m_selected);
    if (m_names.empty())
        m_selected = -1;
    else
        m_selected = std::min(m_selected, static_cast<int>(m_names.size()) - 1);
    return {};
}

} // namespace mrw
