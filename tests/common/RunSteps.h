// The steps an update run reports, in order.
#pragma once

#include "platform/afx/afx.h"

#include <vector>

namespace velk::test {

// The steps of a run that reaches its end, when the running program is not
// the updater ("SolmereVUZ") and the server lists no updater; `configured`
// when the server's list names the configuration "VelkUpdate.xml".
inline std::vector<CString> RunSteps(bool configured)
{
    std::vector<CString> steps = {
        L"Construction CMAJWeb", L"GetVersionXML", L"ParseXMLMAJ", L"Is64BitOs",
        L"IsUsingVelkUpdateXml",
    };
    if (configured)
        steps.insert(steps.end(), {L"GetVelkUpdateXml", L"make_unique<CVelkUpdateConfig>"});
    steps.insert(steps.end(), {L"CheckSelfUpdate", L"Changement d'exécutable de mise à jour"});
    if (configured)
        steps.insert(steps.end(), {L"AddStandardFiles", L"std::sort"});
    steps.insert(steps.end(), {
                                  L"ParseXMLLocal",
                                  L"MettreAJour",
                                  L"Réussite de IsUpdateSuccess",
                                  L"UpdateSystemActiveXFiles",
                                  L"UpdateSqlDrivers",
                                  L"UpdateExecutableLocation",
                                  L"DeleteObsoleteFiles",
                                  L"Fin de la mise à jour",
                              });
    return steps;
}

// Without configuration, and with it.
inline const std::vector<CString> kFullRunSteps = RunSteps(false);
inline const std::vector<CString> kConfiguredRunSteps = RunSteps(true);

} // namespace velk::test
