#include "platform/Profile.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>
#include <memory>

namespace pf
{
namespace
{
std::string g_strKey = "Korvane";
std::string g_strApp = "Korvane";
std::unique_ptr<QSettings> g_settings;

QSettings& Settings()
{
    if (!g_settings)
    {
        QString dir = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/" +
                      QString::fromStdString(g_strKey);
        QDir().mkpath(dir);
        g_settings = std::make_unique<QSettings>(dir + "/" + QString::fromStdString(g_strApp) + ".ini",
                                                 QSettings::IniFormat);
    }
    return *g_settings;
}

QString Key(const std::string& section, const std::string& entry)
{
    return QString::fromStdString(section) + "/" + QString::fromStdString(entry);
}
} // namespace

void Profile::SetRegistryKey(const std::string& strKey, const std::string& strApp)
{
    if (g_settings)
        g_settings->sync();
    g_settings.reset();
    g_strKey = strKey;
    g_strApp = strApp;
}

std::string Profile::FilePath()
{
    return Settings().fileName().toStdString();
}

std::string Profile::GetString(const std::string& section, const std::string& entry, const std::string& def)
{
    return Settings().value(Key(section, entry), QString::fromStdString(def)).toString().toStdString();
}

bool Profile::WriteString(const std::string& section, const std::string& entry, const std::string& value)
{
    Settings().setValue(Key(section, entry), QString::fromStdString(value));
    return Settings().isWritable();
}

int Profile::GetInt(const std::string& section, const std::string& entry, int def)
{
    bool ok = false;
    int v = Settings().value(Key(section, entry), def).toInt(&ok);
    return ok ? v : def;
}

bool Profile::WriteInt(const std::string& section, const std::string& entry, int value)
{
    Settings().setValue(Key(section, entry), value);
    return Settings().isWritable();
}

bool Profile::GetBinary(const std::string& section, const std::string& entry, std::vector<unsigned char>& out)
{
    QVariant v = Settings().value(Key(section, entry));
    if (!v.isValid())
        return false;
    QByteArray bytes = v.toByteArray();
    out.assign(bytes.begin(), bytes.end());
    return true;
}

bool Profile::WriteBinary(const std::string& section, const std::string& entry,
                          const std::vector<unsigned char>& value)
{
    Settings().setValue(Key(section, entry),
                        QByteArray(reinterpret_cast<const char*>(value.data()), static_cast<int>(value.size())));
    return Settings().isWritable();
}

bool Profile::Sync()
{
    Settings().sync();
    return Settings().status() == QSettings::NoError;
}
} // namespace pf
