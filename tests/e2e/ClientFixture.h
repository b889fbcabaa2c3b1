#pragma once

#include "ClientCase.h"

// The demo environment's start address.
extern const char* const ServiceAddress;

// The client of the end-to-end tests, whose status bar and pictures the tests look at.
class ClientTest : public ClientCase
{
protected:
    ClientTest();

    bool WaitForStatusText(X11Session::WindowId window, const QString& text) const;
    void KeepPicture(X11Session::WindowId window, const QString& name) const;
};
