#pragma once

// Chromium refuses to run its sandbox as root. Only then does the browser go without it;
// call before the application object exists.
void DisableChromiumSandboxWhenRoot();
