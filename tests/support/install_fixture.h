#pragma once
// Every test of the installation settings works on its own INI file in a
// temporary folder and never on the desktop's credential store.

#include "core/install_settings.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace ovra;

class InstallFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        qputenv("OVRA_NO_KEYCHAIN", "1");
        install::SetKeychainEnabled(false);
        ASSERT_TRUE(m_dir.isValid());
        install::SetInstallSettingsPath(iniPath());
    }
    void TearDown() override { install::SetInstallSettingsPath({}); }
    QString iniPath() const { return m_dir.filePath(QStringLiteral("ovraclient.ini")); }

    QTemporaryDir m_dir;
};
