// SPDX-License-Identifier: GPL-2.0-or-later
// The one definition the HSC player needs from AdPlug's player registry (adplug.cpp), which
// would bring every other player along: no song database is used.
#include <adplug.h>

CAdPlugDatabase* CAdPlug::database = nullptr;
