#include "SaveFileDialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QUrl>

namespace {

void OfferName(QFileDialog& dialog, const QString& suggestedName)
{
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // The plain save dialog: choosing an existing file replaces it without a further question.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setDefaultSuffix(QFileInfo(suggestedName).suffix());
    dialog.selectFile(suggestedName);
}

QString ChosenFile(QFileDialog& dialog)
{
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles().value(0);
}

} // namespace

QString AskSaveFileName(QWidget* parent, const QString& suggestedName)
{
    QFileDialog dialog(parent);
    OfferName(dialog, suggestedName);
    return ChosenFile(dialog);
}

QString AskSaveFileNameIn(QWidget* parent, const QString& suggestedName, const QString& folder)
{
    // The desktop's own dialog would offer its places and its file operations whatever is asked.
    QFileDialog dialog(parent, QString(), folder);
    dialog.setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::ReadOnly);
    dialog.setFilter(QDir::Files | QDir::NoDotAndDotDot);
    dialog.setSidebarUrls({QUrl::fromLocalFile(folder)});
    dialog.setHistory({});
    QObject::connect(
        &dialog, &QFileDialog::directoryEntered, &dialog,
        [&dialog, folder](const QString& entered) {
            if (QFileInfo(entered).canonicalFilePath() != QFileInfo(folder).canonicalFilePath())
                dialog.setDirectory(folder);
        },
        Qt::QueuedConnection);
    OfferName(dialog, suggestedName);
    return ChosenFile(dialog);
}
