#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

// The content of every sample card file, by file name, for two fictional holders: Alice
// Vermeulen on the identity card (her name and national number match the test PKI's
// authentication certificate) and Jonas Weber on the second-family card, plus the record of
// a payment card.
QMap<QString, QByteArray> SampleFiles(const QByteArray& photoJpeg);
