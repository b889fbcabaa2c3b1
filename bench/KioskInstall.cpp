/*
 * Copies a program, then writes its ini setting; QFile::copy does not overwrite, so an existing
 * target fails before the ini is touched.
 */
#include "KioskInstall.h"

#include "ProfileFile.h"

#include <QFile>

#include <cstdio>

bool InstallTrustingCa(const QString& program, const QString& copy, const QString& caFile)
{
    if (QFile::copy(program, copy) &&
        ProfileFile(copy + QStringLiteral(".ini"))
            .WriteString(QStringLiteral("Installation"), QStringLiteral("CaBundle"), caFile))
        return true;
    std::fprintf(stderr, "cannot install %s\n", qPrintable(copy));
    return false;
}
