#ifndef OSTREL_VERSION_H
#define OSTREL_VERSION_H

/**
 * Version of the Ostrel SDK headers that a program is compiled against. The version of
 * the library loaded at run time is reported by System::GetLibraryVersion().
 */
#define KORDO_OSTREL_VERSION_MAJOR 4
#define KORDO_OSTREL_VERSION_MINOR 2
#define KORDO_OSTREL_VERSION_TYPE 0
#define KORDO_OSTREL_VERSION_BUILD 88

#endif
