// The launch parameters of one update run.
#pragma once

#include "platform/afx/afx.h"

// Filled on the user-interface thread before an update starts, only read
// afterwards (the engine holds a pointer to it).
struct LaunchParameters {
    CString software;           // software code sent to the server ("VELK")
    CString userName;           // the user's name for the update server
    CString password;           // the user's password
    CString executable;         // the product's executable in the application folder
    CString options;            // the recognised switches as typed, joined by one space
    CString applicationFolder;  // the folder that is updated
    bool basicMode = false;     // "/basic": refused
    bool frenchUi = false;      // the user's language is French
    bool installMode = false;   // "/install": first installation
    bool silentMode = false;    // "/silent": no user interaction
    bool relaunched = false;    // started again by "update.bat" (its mark was set)
};
