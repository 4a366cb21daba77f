/*
 * Asks for a file name to save to and adds the extension of the chosen filter when the typed name
 * has none. AskSaveFileName runs a Qt save dialog and passes its result to WithFilterExtension.
 * That function reads the extension from the selected filter through FilterExtension.
 */
#include "app/savedialog.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QRegularExpression>

QString FilterExtension(const QString& filter)
{
    // Captures the text after the first "*." up to a space, ';' or ')'. For example, "Images
    // (*.png *.jpg)" gives "png". The pattern is static, so it is compiled only once.
    static const QRegularExpression firstPattern(QStringLiteral("\\*\\.([^\\s;)]+)"));
    const QRegularExpressionMatch m = firstPattern.match(filter);
    if (!m.hasMatch())
        return {};
    const QString extension = m.captured(1);
    // The filter "*.*" captures "*", so it yields no extension and names under it stay as typed.
    return extension.contains(u'*') || extension.contains(u'?') ? QString() : extension;
}

QString WithFilterExtension(const QString& file, const QString& chosenFilter)
{
    const QString extension = FilterExtension(chosenFilter);
    // A name ending in '/' is a folder, so it is returned without an extension.
    if (file.isEmpty() || extension.isEmpty() || !QFileInfo(file).suffix().isEmpty() || file.endsWith(u'/'))
        return file;
    return file + u'.' + extension;
}

QString AskSaveFileName(QWidget* parent, const QString& title, const QString& filter)
{
    QFileDialog dialog(parent, title);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setNameFilter(filter);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    // selectedNameFilter is the filter that was active when the user accepted, not the first one
    // in `filter`.
    return WithFilterExtension(dialog.selectedFiles().first(), dialog.selectedNameFilter());
}
