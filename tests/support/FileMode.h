#pragma once

#include <QString>

#include <sys/types.h>

// The permission bits of the file (with set-id and sticky), as stat gives them without following
// a last link; 0 when there is no such file.
mode_t FileMode(const QString& fileName);
