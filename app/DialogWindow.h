#pragma once
// The dialog windows moved down to the tools library, whose tool windows
// stand on them too.
#include "tools/DialogWindow.h"
