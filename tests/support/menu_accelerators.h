#pragma once
// The accelerator check of a program's menus: no two entries of one menu (or of the menu
// bar) share the letter after their "&"; nor two keys of one window, its tabs, buttons and
// menu bar together. And the Tab check of a dialog: the Tab key goes through its fields
// top to bottom, and left to right within a row.
#include <QAbstractButton>
#include <QAction>
#include <QCoreApplication>
#include <QList>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <QRegularExpression>
#include <QString>
#include <QTabBar>
#include <QTabWidget>
#include <QWidget>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

// The letter after the single "&" of a caption, upper-cased; none for "&&" or no "&".
inline QChar acceleratorOf(const QString& text)
{
    for (int at = text.indexOf('&'); at >= 0 && at + 1 < text.size(); at = text.indexOf('&', at + 2)) {
        if (text.at(at + 1) != '&')
            return text.at(at + 1).toUpper();
    }
    return {};
}

struct AcceleratorRules {
    QRegularExpression skip;                           // entries left out (numbered recent files)
    std::vector<std::pair<QString, QString>> allowed;  // pairs of captions that may share a letter
};

// "A and B" for each two entries of one menu that share a letter, through every submenu.
inline std::vector<std::string> acceleratorClashes(const QList<QAction*>& entries, const AcceleratorRules& rules = {})
{
    std::vector<std::string> clashes;
    std::map<QChar, QString> taken;
    const auto allowed = [&rules](const QString& a, const QString& b) {
        return std::any_of(rules.allowed.begin(), rules.allowed.end(), [&](const auto& pair) {
            return (pair.first == a && pair.second == b) || (pair.first == b && pair.second == a);
        });
    };
    for (QAction* action : entries) {
        if (action->menu()) {
            const std::vector<std::string> inner = acceleratorClashes(action->menu()->actions(), rules);
            clashes.insert(clashes.end(), inner.begin(), inner.end());
        }
        const QChar key = acceleratorOf(action->text());
        if (key.isNull() || (rules.skip.pattern().size() && rules.skip.match(action->text()).hasMatch()))
            continue;
        const auto [it, fresh] = taken.emplace(key, action->text());
        if (!fresh && !allowed(it->second, action->text()))
            clashes.push_back(it->second.toStdString() + " and " + action->text().toStdString());
    }
    return clashes;
}

// "A and B" for each two keys of a window that Alt reaches at once: the menu bar's
// entries, the tab captions and the buttons the window shows.
inline std::vector<std::string> windowAcceleratorClashes(QWidget* window)
{
    std::vector<std::pair<QChar, QString>> keys;
    const auto add = [&keys](const QString& text) {
        if (const QChar key = acceleratorOf(text); !key.isNull())
            keys.emplace_back(key, text);
    };
    for (QMenuBar* bar : window->findChildren<QMenuBar*>())
        for (QAction* action : bar->actions())
            add(action->text());
    for (QTabBar* tabs : window->findChildren<QTabBar*>())
        for (int i = 0; i < tabs->count(); ++i)
            add(tabs->tabText(i));
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>())
        if (button->isVisible())
            add(button->text());
    std::vector<std::string> clashes;
    for (std::size_t i = 0; i < keys.size(); ++i)
        for (std::size_t j = i + 1; j < keys.size(); ++j)
            if (keys[i].first == keys[j].first)
                clashes.push_back(keys[i].second.toStdString() + " and " + keys[j].second.toStdString());
    return clashes;
}

// "A, then B" for each step of the Tab key from a field to one that stands above it in
// the same column, or left of it in the same row, starting at the dialog's top field and
// going once round the page it shows now. Fields side by side in columns of their own
// are read column by column. The dialog must be shown, so its fields have their places.
inline std::vector<std::string> shownTabOrderBreaks(QWidget* dialog)
{
    const auto reached = [dialog](QWidget* w) {
        const bool takesTab = qobject_cast<QRadioButton*>(w) ? w->focusPolicy() != Qt::NoFocus
                                                             : (w->focusPolicy() & Qt::TabFocus) != 0;
        return w != dialog && dialog->isAncestorOf(w) && w->isVisible() && w->isEnabled() && takesTab;
    };
    const auto place = [dialog](QWidget* w) { return QRect(w->mapTo(dialog, QPoint(0, 0)), w->size()); };
    QWidget* top = nullptr;
    for (QWidget* w = dialog->nextInFocusChain(); w && w != dialog; w = w->nextInFocusChain())
        if (reached(w) && (!top || place(w).top() < place(top).top()
                           || (place(w).top() == place(top).top() && place(w).left() < place(top).left())))
            top = w;
    std::vector<std::string> breaks;
    if (!top)
        return breaks;
    const auto name = [](QWidget* w) {
        if (w->parentWidget() && w->parentWidget()->focusProxy() == w) // a spin box's own edit
            w = w->parentWidget();
        const auto* button = qobject_cast<QAbstractButton*>(w);
        return (button && !button->text().isEmpty() ? button->text() : w->objectName()).toStdString() + " ("
            + w->metaObject()->className() + ")";
    };
    QWidget* last = top;
    for (QWidget* w = top->nextInFocusChain(); w && w != top; w = w->nextInFocusChain()) {
        if (!reached(w))
            continue;
        const QRect from = place(last), to = place(w);
        const bool sameColumn = to.left() <= from.right() && from.left() <= to.right();
        const bool sameRow = to.top() <= from.bottom() && from.top() <= to.bottom();
        if ((sameColumn && to.bottom() < from.top()) || (sameRow && to.right() < from.left()))
            breaks.push_back(name(last) + ", then " + name(w));
        last = w;
    }
    return breaks;
}

// The same on every page of every tab widget of the dialog, inner pages with the outer
// page that holds them shown; each break starts with its page's caption.
inline std::vector<std::string> tabOrderBreaks(QWidget* dialog)
{
    const QList<QTabWidget*> all = dialog->findChildren<QTabWidget*>();
    if (all.isEmpty())
        return shownTabOrderBreaks(dialog);
    std::vector<std::string> breaks;
    for (QTabWidget* tabs : all) {
        for (QWidget* w = tabs->parentWidget(); w && w != dialog; w = w->parentWidget())
            if (auto* outer = qobject_cast<QTabWidget*>(w))
                for (int i = 0; i < outer->count(); ++i)
                    if (outer->widget(i)->isAncestorOf(tabs))
                        outer->setCurrentIndex(i);
        for (int i = 0; i < tabs->count(); ++i) {
            tabs->setCurrentIndex(i);
            QCoreApplication::processEvents(); // lays the page out
            for (const std::string& step : shownTabOrderBreaks(dialog))
                breaks.push_back(tabs->tabText(i).remove('&').toStdString() + ": " + step);
        }
    }
    return breaks;
}

} // namespace testsupport
