// A fixture for the update server client against the local update server:
// the server, the environment that points the client at it, a recording
// report, and a CMAJWeb of the user "tester" of the software "VELK".
#pragma once

#include "client/CMAJWeb.h"
#include "tests/common/LocalUpdateServer.h"
#include "tests/common/RecordingReport.h"

#include <gtest/gtest.h>

namespace velk::test {

// Over the fixture `Base` (a per-test folder, ...).
template <typename Base>
class WebFixtureOver : public Base {
protected:
    LocalUpdateServer m_server;
    ScopedServerEnvironment m_environment{m_server};
    RecordingReport m_report;
    CMAJWeb m_web{L"tester", L"secret", L"VELK", &m_report};
};

using WebFixture = WebFixtureOver<::testing::Test>;

} // namespace velk::test
