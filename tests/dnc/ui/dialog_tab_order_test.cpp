// The DNC terminal's dialogs take the Tab key through their fields as they stand, top to
// bottom, as the workspace's dialogs do.
#include "dnc/ui/protocol_status.h"
#include "dnc/ui/send_dialog.h"
#include "workspace/engine/editor_host.h"

#include "support/menu_accelerators.h"
#include "support/scripted_prompter.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// An editor with a file open; only its name is read while the dialog is shown.
class OpenEditor : public mrw::EditorHost {
public:
    std::string activeFileName() const override { return "/parts/O1001.TAP"; }
    bool writeActiveTextToSendFile(int, std::string&) override { return false; }
    std::string sendBufferFile() const override { return {}; }
    std::string sendSourceFile() const override { return {}; }
};

} // namespace

TEST(DncDialogTabOrder, TabGoesThroughTheFieldsTopToBottom)
{
    OpenEditor editor;
    testsupport::ScriptedPrompter prompter;
    const std::vector<std::pair<const char*, std::function<std::unique_ptr<QWidget>()>>> dialogs = {
        {"Select What To Send", [&] {
             return std::make_unique<dnc::TSendDlg>(editor, [] { return dnc::SendSettings{}; }, &prompter);
         }},
        {"Protocol Status", [] { return std::make_unique<dnc::ui::ProtocolStatusWindow>(); }},
    };
    for (const auto& [name, make] : dialogs) {
        SCOPED_TRACE(name);
        std::unique_ptr<QWidget> dialog = make();
        dialog->show();
        QApplication::processEvents();
        EXPECT_EQ(testsupport::tabOrderBreaks(dialog.get()), std::vector<std::string>{});
    }
}
