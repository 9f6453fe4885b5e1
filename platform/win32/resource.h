// Resource identifiers of pomusaver.scr, shared by the .rc file and the code.
#pragma once

#define IDI_POMUSAVER 1      // the window icon (also the program file's icon)
#define IDS_DESCRIPTION 1    // string 1: the saver's display name, "pomuSaver"
