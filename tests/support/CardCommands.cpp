#include "CardCommands.h"

QStringList CommandTexts(const std::vector<Bytes>& commands)
{
    QStringList texts;
    for (const Bytes& command : commands)
        texts.append(QString::fromStdString(ToHex(command)));
    return texts;
}

QStringList SelectedFiles(const QStringList& commands)
{
    static const QString pathSelection = QStringLiteral("00 A4 08 0C 06 3F 00 ");
    QStringList files;
    for (const QString& command : commands) {
        if (command.startsWith(pathSelection))
            files.append(command.right(5).remove(QLatin1Char(' ')));
    }
    return files;
}
