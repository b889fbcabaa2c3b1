#pragma once

// The browser's proxy, decided once when the browser is created, before its first profile:
// when "proxy" in section "Quillarine" of the executable's ini file holds any text, every
// address goes through the proxy ProxyHost on port 80; otherwise the choice is left as it is.
// Only the browser follows it: the applet protocol's HTTP clients choose their own proxy.
void ChooseProxy();
