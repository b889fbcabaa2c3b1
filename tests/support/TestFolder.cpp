/*
 * Keeps a test's files and program copies under one temporary directory; failed writes and copies
 * become gtest failures, while an unreadable file reads as empty.
 */
#include "TestFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

TestFolder::TestFolder()
{
    EXPECT_TRUE(m_dir.isValid());
}

QString TestFolder::Path(const QString& relative) const
{
    return relative.isEmpty() ? m_dir.path() : m_dir.filePath(relative);
}

void TestFolder::Write(const QString& relative, const QByteArray& content) const
{
    const QString fileName = Path(relative);
    // mkpath also succeeds when the folder exists, so several files may share one.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(fileName).absolutePath()));
    QFile file(fileName);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << qPrintable(fileName);
    ASSERT_EQ(file.write(content), content.size());
}

QString TestFolder::InstallProgram(const QString& program, const QString& relativeFolder) const
{
    const QString folder = Path(relativeFolder);
    EXPECT_TRUE(QDir().mkpath(folder));
    const QString copy = folder + QLatin1Char('/') + QFileInfo(program).fileName();
    // QFile::copy does not overwrite, so a second install of the same program in one folder fails
    // here.
    EXPECT_TRUE(QFile::copy(program, copy)) << qPrintable(program);
    return copy;
}

QByteArray TestFolder::Read(const QString& relative) const
{
    QFile file(Path(relative));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
