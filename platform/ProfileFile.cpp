#include "ProfileFile.h"

#include "AtomicFile.h"
#include "CodePage.h"

#include <QFile>
#include <QList>
#include <QStringList>

#include <optional>

namespace {

// Other: a line that is none of the rest, over which reading passes.
enum class LineKind { Other, Blank, Section, Key };

// One line of the file, with byte offsets into the file's content so that a write can
// change exactly the bytes it means to.
struct ProfileLine
{
    LineKind kind = LineKind::Other;
    QString name;             // section or key name, trimmed
    QString value;            // a key's value, trimmed, quotes still on
    qsizetype valueBegin = 0; // where a key's value starts
    qsizetype textEnd = 0;    // where the line's text ends, before its CR LF or LF
    qsizetype next = 0;       // where the following line starts
};

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\v' || c == '\f';
}

ProfileLine ParseLine(const QByteArray& content, qsizetype begin, qsizetype next)
{
    ProfileLine line;
    line.next = next;
    line.textEnd = next;
    if (line.textEnd > begin && content.at(line.textEnd - 1) == '\n')
        --line.textEnd;
    if (line.textEnd > begin && content.at(line.textEnd - 1) == '\r')
        --line.textEnd;

    const QString text = FromAnsi(content.mid(begin, line.textEnd - begin)).trimmed();
    if (text.isEmpty() || text.startsWith(QLatin1Char(';'))) {
        line.kind = LineKind::Blank;
        return line;
    }
    if (text.startsWith(QLatin1Char('['))) {
        const qsizetype close = text.lastIndexOf(QLatin1Char(']'));
        if (close > 0) {
            line.kind = LineKind::Section;
            line.name = text.mid(1, close - 1).trimmed();
        }
        return line;
    }
    const qsizetype equals = text.indexOf(QLatin1Char('='));
    if (equals <= 0)
        return line;
    line.kind = LineKind::Key;
    line.name = text.left(equals).trimmed();
    line.value = text.mid(equals + 1).trimmed();
    // '=' is never part of a multi-byte character in the 8-bit code sets, so the first '='
    // byte is the first '=' of the text.
    line.valueBegin = content.indexOf('=', begin) + 1;
    while (line.valueBegin < line.textEnd && IsBlank(content.at(line.valueBegin)))
        ++line.valueBegin;
    return line;
}

QList<ProfileLine> SplitLines(const QByteArray& content)
{
    QList<ProfileLine> lines;
    // Editors that save UTF-8 may put a byte order mark before the first line.
    qsizetype begin = content.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    while (begin < content.size()) {
        const qsizetype lineFeed = content.indexOf('\n', begin);
        const qsizetype next = lineFeed < 0 ? content.size() : lineFeed + 1;
        lines.append(ParseLine(content, begin, next));
        begin = next;
    }
    return lines;
}

bool SameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

std::optional<qsizetype> FindSection(const QList<ProfileLine>& lines, const QString& section)
{
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i].kind == LineKind::Section && SameName(lines[i].name, section))
            return i;
    }
    return std::nullopt;
}

// The key lines of the section whose header is at sectionIndex.
QList<qsizetype> KeysOf(const QList<ProfileLine>& lines, qsizetype sectionIndex)
{
    QList<qsizetype> keys;
    for (qsizetype i = sectionIndex + 1; i < lines.size() && lines[i].kind != LineKind::Section;
         ++i) {
        if (lines[i].kind == LineKind::Key)
            keys.append(i);
    }
    return keys;
}

std::optional<qsizetype> FindKey(const QList<ProfileLine>& lines, qsizetype sectionIndex,
                                 const QString& key)
{
    for (const qsizetype i : KeysOf(lines, sectionIndex)) {
        if (SameName(lines[i].name, key))
            return i;
    }
    return std::nullopt;
}

QString Unquoted(const QString& value)
{
    if (value.size() >= 2 &&
        (value.front() == QLatin1Char('"') || value.front() == QLatin1Char('\'')) &&
        value.back() == value.front())
        return value.mid(1, value.size() - 2);
    return value;
}

QByteArray LineEndingOf(const QByteArray& content)
{
    const qsizetype lineFeed = content.indexOf('\n');
    if (lineFeed > 0 && content.at(lineFeed - 1) == '\r')
        return "\r\n";
    return lineFeed >= 0 ? "\n" : "\r\n";
}

// The line break that a last line without one needs before a line is added after it.
QByteArray BreakBefore(const QByteArray& content, qsizetype offset, const QByteArray& lineEnding)
{
    const bool openLastLine =
        offset == content.size() && !content.isEmpty() && !content.endsWith('\n');
    return openLastLine ? lineEnding : QByteArray();
}

bool HasLineBreak(const QString& text)
{
    return text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'));
}

// A character that the code set cannot hold would be written as '?', so the text would not
// read back, and a name would not be found again.
bool FitsCodeSet(const QString& text)
{
    return FromAnsi(ToAnsi(text)) == text;
}

// A name that reading would not find again, or a line that would not read back as one line
// with this very value.
bool CanBeWritten(const QString& section, const QString& key, const QString& value)
{
    const bool sectionOk = !section.isEmpty() && section.trimmed() == section &&
                           !HasLineBreak(section) && FitsCodeSet(section);
    const bool keyOk = !key.isEmpty() && key.trimmed() == key && !HasLineBreak(key) &&
                       !key.contains(QLatin1Char('=')) && !key.startsWith(QLatin1Char('[')) &&
                       !key.startsWith(QLatin1Char(';')) && FitsCodeSet(key);
    const bool valueOk =
        !HasLineBreak(value) && Unquoted(value.trimmed()) == value && FitsCodeSet(value);
    return sectionOk && keyOk && valueOk;
}

std::optional<QByteArray> ReadContent(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

} // namespace

ProfileFile::ProfileFile(const QString& fileName)
    : m_fileName(fileName)
{}

QString ProfileFile::ReadString(const QString& section, const QString& key,
                                const QString& defaultValue) const
{
    const std::optional<QByteArray> content = ReadContent(m_fileName);
    if (!content)
        return defaultValue;
    const QList<ProfileLine> lines = SplitLines(*content);
    const std::optional<qsizetype> sectionIndex = FindSection(lines, section);
    if (!sectionIndex)
        return defaultValue;
    const std::optional<qsizetype> keyIndex = FindKey(lines, *sectionIndex, key);
    return keyIndex ? Unquoted(lines[*keyIndex].value) : defaultValue;
}

QString ProfileFile::Problem() const
{
    const std::optional<QByteArray> content = ReadContent(m_fileName);
    if (!content)
        return QFile::exists(m_fileName) ? QStringLiteral("it cannot be opened") : QString();
    constexpr qsizetype Named = 5;
    QStringList ignored;
    qsizetype count = 0;
    const QList<ProfileLine> lines = SplitLines(*content);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i].kind == LineKind::Other && count++ < Named)
            ignored << QString::number(i + 1);
    }
    if (count == 0)
        return {};
    QString problem = (count == 1 ? QStringLiteral("line ") : QStringLiteral("lines ")) +
                      ignored.join(QStringLiteral(", "));
    if (count > Named)
        problem += QStringLiteral(" and %1 more").arg(count - Named);
    return problem + (count == 1 ? QStringLiteral(" is") : QStringLiteral(" are")) +
           QStringLiteral(" neither a section, a key nor a comment");
}

bool ProfileFile::WriteString(const QString& section, const QString& key, const QString& value)
{
    if (!CanBeWritten(section, key, value))
        return false;
    std::optional<QByteArray> content = ReadContent(m_fileName);
    if (!content) {
        if (QFile::exists(m_fileName))
            return false;
        content.emplace();
    }

    const QList<ProfileLine> lines = SplitLines(*content);
    const QByteArray lineEnding = LineEndingOf(*content);
    const QByteArray keyLine = ToAnsi(key + QLatin1Char('=') + value) + lineEnding;
    const std::optional<qsizetype> sectionIndex = FindSection(lines, section);
    if (!sectionIndex) {
        const QByteArray sectionLine = ToAnsi(QLatin1Char('[') + section + QLatin1Char(']'));
        content->append(BreakBefore(*content, content->size(), lineEnding) + sectionLine +
                        lineEnding + keyLine);
    } else if (const std::optional<qsizetype> keyIndex = FindKey(lines, *sectionIndex, key)) {
        const ProfileLine& line = lines[*keyIndex];
        content->replace(line.valueBegin, line.textEnd - line.valueBegin, ToAnsi(value));
    } else {
        const QList<qsizetype> keys = KeysOf(lines, *sectionIndex);
        const qsizetype offset = lines[keys.isEmpty() ? *sectionIndex : keys.back()].next;
        content->insert(offset, BreakBefore(*content, offset, lineEnding) + keyLine);
    }
    return WriteFileAtomically(m_fileName, *content);
}
