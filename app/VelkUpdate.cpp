// The updater's application object: the program runs it
// (CVelkUpdateApp::InitInstance).
#include "app/VelkUpdate.h"

CVelkUpdateApp theApp;
