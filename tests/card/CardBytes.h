#pragma once

#include "Bytes.h"

#include <QByteArray>

// The virtual card's bytes as the client's streams hold them.
QByteArray ToByteArray(const Bytes& bytes);
