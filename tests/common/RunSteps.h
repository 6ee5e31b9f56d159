// The steps an update run reports, in order.
#pragma once

#include "platform/afx/afx.h"

#include <vector>

namespace velk::test {

// A run without configuration that reaches its end, when the running
// program is not the updater ("SolmereVUZ") and the server lists no updater.
inline const std::vector<CString> kFullRunSteps = {
    L"Construction CMAJWeb",
    L"GetVersionXML",
    L"ParseXMLMAJ",
    L"Is64BitOs",
    L"IsUsingVelkUpdateXml",
    L"CheckSelfUpdate",
    L"Changement d'exécutable de mise à jour",
    L"ParseXMLLocal",
    L"MettreAJour",
    L"Réussite de IsUpdateSuccess",
    L"UpdateSystemActiveXFiles",
    L"UpdateSqlDrivers",
    L"UpdateExecutableLocation",
    L"DeleteObsoleteFiles",
    L"Fin de la mise à jour",
};

} // namespace velk::test
