// The icons of the tool dialogs: the shared pictures where there are some, the style's otherwise.
#include "ToolIcons.h"

#include "FlatButton.h"

#include <QApplication>
#include <QStyle>

QIcon ToolIcon(int number)
{
    switch (number) {
    case 204:
        return QApplication::style()->standardIcon(QStyle::SP_DirOpenIcon);
    case 161:
        return QApplication::style()->standardIcon(QStyle::SP_TrashIcon);
    case kExportIcon:
        return QIcon(QStringLiteral(":/res/icons/tool-export-html.svg"));
    case kCalculateIcon:
        return QIcon(QStringLiteral(":/res/icons/tool-calculate.svg"));
    default:
        return OpsIcon(number);
    }
}
