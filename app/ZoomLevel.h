#pragma once

class MachineStore;

// The browser's zoom level kept across runs: value "zoomlevel" of the machine store, exactly
// 8 bytes holding a little-endian IEEE 754 double; 0 is the normal size.

// 0 when the value is missing, of another type or length, or the store cannot be used.
double ReadZoomLevel(const MachineStore& store);

// A level that cannot be kept is lost without a word.
void WriteZoomLevel(MachineStore& store, double level);
