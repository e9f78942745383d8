/*
 * Fills a FileCommandHooks with two callbacks that show this program's forms modally over parent.
 * The first callback captures files by reference, so the SettingsFileCommands object must outlive
 * the hooks.
 */
#include "files/file_form_hooks.h"

#include "files/differences_view.h"
#include "files/user_print_box.h"

namespace zvr {

FileCommandHooks FileFormHooks(SettingsFileCommands& files, QWidget* parent) {
    FileCommandHooks hooks;
    hooks.ShowUserPrintBox = [&files, parent] {
        UserPrintBox box(files.userInfo(), parent);
        box.exec();
    };
    hooks.AskToSendFile = [parent](const QString& text, const QString& title,
                                   const QList<SettingDifference>& differences) {
        SendQuestionBox box(text, title, differences, parent);
        box.exec();
        // Any ending other than a Yes click, the window's close included, comes back as
        // MsgAnswer::No.
        return box.answeredYes() ? MsgAnswer::Yes : MsgAnswer::No;
    };
    return hooks;
}

} // namespace zvr
