#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// A fresh folder for one test, removed with it, where a test installs the programs it runs.
class TestFolder
{
public:
    TestFolder();

    QString Path(const QString& relative = QString()) const;
    // Writes the file, making its folders; fails the test when it cannot.
    void Write(const QString& relative, const QByteArray& content) const;
    QByteArray Read(const QString& relative) const;
    // Copies the program into the folder, making it, and gives the copy's path.
    QString InstallProgram(const QString& program, const QString& relativeFolder) const;

private:
    QTemporaryDir m_dir;
};
