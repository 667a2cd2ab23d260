#include "ArchivePasswordDialog.h"

#include "GuiSeam.h"
#include "PasswordDlg.h"

void AskArchivePasswordsWithDialog()
{
    CGuiSeam::SetPasswordAsker([](QWidget* owner, const std::string& path, bool afterWrong, std::string& password) {
        return CPasswordDlg::Ask(owner, path, password, CPasswordDlg::Use::reading, afterWrong);
    });
}
