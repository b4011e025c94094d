// config.ini: the "[USER-DATA]" section bound to the program's settings, its two loads at
// start-up and its save to the data folder and the program folder.
#include "base/settings.h"

#include "base/atomic_file.h"
#include "base/config_file_messages.h"
#include "base/text_tables.h"
#include "base/user_notifier.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QStandardPaths>
#include <memory>
#include <utility>

namespace {

// Finds the folders of the running program and keeps the Settings variables in step with
// config.ini. The section descriptor holds pointers to those variables, so reading a file stores
// straight into them and saving takes their current values. The pointers to port names go stale
// when the name vectors are rebuilt, which is why rebuildPortNameKeys() ends by binding them
// again. A load tries the data folder's copy and then, unless that was accepted, the program
// folder's; a copy found damaged is remembered, and the next save renames it before writing in its
// place.
const QString ConfigFileName = QStringLiteral("config.ini");
// The device reports each side of the matrix in one byte; anything else in a file is damage.
constexpr int MaxMatrixSide = 255;

DefaultDigestFiller &digestFiller()
{
    // A static inside the function is built on first use, so a filler can be installed even while
    // other files' static objects are being built.
    static DefaultDigestFiller filler;
    return filler;
}

bool digestsHaveLength(const Settings &s)
{
    return bufferText(s.CryptInfo_User).size() == AccountDigestLength &&
           bufferText(s.CryptInfo_Admin).size() == AccountDigestLength;
}

int usableSide(std::int32_t side)
{
    // A negative side would turn into a huge size_t when the name vectors are sized; -1 and 256
    // both give 0, which means no names.
    return side >= 0 && side <= MaxMatrixSide ? side : 0;
}

} // namespace

QString AppPaths::programWriteFolder() const
{
    if (!programFolderWritable && !dataFolder.isEmpty())
        return dataFolder;
    return programFolder;
}

QString AppPaths::programFileForReading(const QString &fileName) const
{
    const QString shipped = QDir(programFolder).filePath(fileName);
    // A writable program folder ends the search here, so the returned file need not exist yet.
    if (programFolderWritable || QFileInfo::exists(shipped))
        return shipped;
    // What the user or the program wrote takes precedence over what was installed.
    const QString written = programFileForWriting(fileName);
    if (sharedFolder.isEmpty() || QFileInfo::exists(written))
        return written;
    const QString installed = QDir(sharedFolder).filePath(fileName);
    return QFileInfo::exists(installed) ? installed : written;
}

QStringList AppPaths::programReadFolders() const
{
    QStringList folders{programFolder};
    for (const QString &folder : {programWriteFolder(), sharedFolder}) {
        if (!folder.isEmpty() && !folders.contains(folder))
            folders.append(folder);
    }
    return folders;
}

QString AppPaths::programFileForWriting(const QString &fileName) const
{
    return QDir(programWriteFolder()).filePath(fileName);
}

AppPaths AppPaths::forRunningProgram()
{
    AppPaths paths;
    paths.programFolder =
        QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (!base.isEmpty()) {
        const QString folder = QDir(base).filePath(QStringLiteral("ostrelkit"));
        if (QDir().mkpath(folder))
            paths.dataFolder = folder;
    }
#ifdef Q_OS_WIN
    paths.programFolderWritable = true;
#else
    // For an executable in /usr/bin this is /usr/share/qelvo-pc-tool once canonicalPath() has
    // resolved the "..", and its presence marks the program as installed.
    const QDir shared(QDir(paths.programFolder).filePath(QStringLiteral("../share/qelvo-pc-tool")));
    if (shared.exists())
        paths.sharedFolder = shared.canonicalPath();
    // An installed program never writes beside its executable, not even when run as root.
    paths.programFolderWritable =
        paths.sharedFolder.isEmpty() && QFileInfo(paths.programFolder).isWritable();
#endif
    return paths;
}

Settings::Settings(AppPaths paths) : m_paths(std::move(paths))
{
    m_section.header = QStringLiteral("[USER-DATA]");
    bindFixedKeys();
    // Scene names get their defaults only here, so later rebuilds of the keys leave the user's
    // names alone.
    for (int i = 0; i < SceneNameCount; ++i)
        setBufferText(sceneNames[std::size_t(i)], QStringLiteral("Scene %1").arg(i + 1));
    rebuildPortNameKeys();
}

void Settings::bindFixedKeys()
{
    // The key texts are the names used in config.ini, odd spellings included; a changed spelling
    // would no longer match the files already saved.
    m_section.integerKeys = {
        {&g_iMatrix_M, QStringLiteral("g_iMatrix_M")},
        {&g_iMatrix_N, QStringLiteral("g_iMatrix_N")},
        {&g_iIndex_DataBit, QStringLiteral("g_iIndex_DataBit")},
        {&g_iIndex_Parity, QStringLiteral("g_iIndex_Parity")},
        {&g_iIndex_StopBit, QStringLiteral("g_iIndex_StopBit")},
        {&OSD_OH_SETTING, QStringLiteral("OSD_OH_SETTING")},
        {&OSD_REPEAT_NUM, QStringLiteral("OSD_REPEAT_NUM")},
        {&OSD_SHOW_YEAR, QStringLiteral("OSD_SHOW_YEAR")},
        {&OSD_SHOW_SECOND, QStringLiteral("OSD_SHOW_SECOND")},
        {&OSD_SHOW_ID, QStringLiteral("OSD_SHOW_ID")},
        {&OSD_ID, QStringLiteral("OSD_ID")},
        {&OSD_Mode, QStringLiteral("OSD_Mode")},
        {&OSD_Date_Foramt, QStringLiteral("OSD_Date_Foramt")},
        {&OSD_Date_Line, QStringLiteral("OSD_Date_Line")},
        {&OSD_Time_Foramt, QStringLiteral("OSD_Time_Foramt")},
        {&OSD_Time_Line, QStringLiteral("OSD_Time_Line")},
        {&OSD_Update_Frequnce, QStringLiteral("OSD_Update_Frequnce")},
        {&OSD_Save_Frequnce, QStringLiteral("OSD_Save_Frequnce")},
        {&gbSyncTime, QStringLiteral("gbSyncTime")},
        {&gi_LastOSDWidth, QStringLiteral("gi_LastOSDWidth")},
        {&OSD_Enable_Hidden, QStringLiteral("OSD_Enable_Hidden")},
    };
}

void Settings::bindPortNameKeys()
{
    auto &keys = m_section.textKeys;
    keys.clear();
    keys.reserve(4 + outputNames.size() + inputNames.size() + SceneNameCount);
    keys.push_back({&CryptInfo_User, QStringLiteral("CryptInfo_User")});
    keys.push_back({&CryptInfo_Admin, QStringLiteral("CryptInfo_Admin")});
    keys.push_back({&CurrentLanguage, QStringLiteral("CurrentLanguage")});
    keys.push_back({&g_wcsCOMPort_Last, QStringLiteral("g_wcsCOMPort_Last")});
    // The file key stays "Output1" in every language; only the default label follows the language,
    // so stored names are still found after a switch.
    for (std::size_t i = 0; i < outputNames.size(); ++i)
        keys.push_back({&outputNames[i], QStringLiteral("Output%1").arg(i + 1)});
    for (std::size_t i = 0; i < inputNames.size(); ++i)
        keys.push_back({&inputNames[i], QStringLiteral("Input%1").arg(i + 1)});
    for (std::size_t i = 0; i < sceneNames.size(); ++i)
        keys.push_back({&sceneNames[i], QStringLiteral("Scene%1").arg(i + 1)});
    m_section.resetHints();
}

void Settings::rebuildPortNameKeys()
{
    const QString outputWord = uiText("String_Output");
    const QString inputWord = uiText("String_Input");
    // Discards the current port names, so stored names come back only through a load after the
    // rebuild.
    outputNames.assign(std::size_t(usableSide(g_iMatrix_M)), TextBuffer{});
    inputNames.assign(std::size_t(usableSide(g_iMatrix_N)), TextBuffer{});
    for (std::size_t i = 0; i < outputNames.size(); ++i)
        setBufferText(outputNames[i], outputWord + QString::number(i + 1));
    for (std::size_t i = 0; i < inputNames.size(); ++i)
        setBufferText(inputNames[i], inputWord + QString::number(i + 1));
    bindPortNameKeys();
}

QString Settings::dataConfigPath() const
{
    if (m_paths.dataFolder.isEmpty())
        return {};
    return QDir(m_paths.dataFolder).filePath(ConfigFileName);
}

QString Settings::programConfigPath() const
{
    return m_paths.programFileForWriting(ConfigFileName);
}

Settings::CopyState Settings::readCopy(const QString &path)
{
    IniSection *const sections[] = {&m_section};
    IniReadStats stats;
    const IniReadResult result = readIniFile(path, sections, &stats);
    if (result == IniReadResult::ReadFailed ||
        (result == IniReadResult::NotOpened && QFileInfo::exists(path)))
        m_readFailed = true;
    if (result == IniReadResult::NotOpened) {
        // A file that is there but cannot be opened must not be replaced by the next save.
        return QFileInfo::exists(path) ? CopyState::Damaged : CopyState::Missing;
    }
    if (result != IniReadResult::Read || stats.sectionsFound == 0 || stats.keysStored == 0)
        return CopyState::Damaged;
    // A digest of the wrong length is a password problem, not a damaged file: every other
    // value of the copy is good, and the digest itself is written back as it was read.
    return digestsHaveLength(*this) ? CopyState::Accepted : CopyState::DigestWrongLength;
}

void Settings::noteDamagedCopy(const QString &path)
{
    if (!m_damagedCopies.contains(path))
        m_damagedCopies.insert(path, damagedCopyName(path));
    if (m_reportedDamage.contains(path))
        return;
    m_reportedDamage.insert(path);
    reportDamagedFile(path, m_damagedCopies.value(path));
}

bool Settings::load()
{
    IniSection *const sections[] = {&m_section};
    m_readFailed = false;
    const IniSection *const current[] = {&m_section};
    // What the variables held before, so that a damaged copy's stray values can be undone.
    const QByteArray before = iniFileContent(current);
    const QString dataPath = dataConfigPath();
    const QString programPath = m_paths.programFileForReading(ConfigFileName);
    CopyState data = CopyState::Missing;
    if (!dataPath.isEmpty())
        data = readCopy(dataPath);
    if (data == CopyState::Accepted) {
        loaded = true;
    } else {
        if (data == CopyState::Damaged) {
            noteDamagedCopy(dataPath);
            // Without another copy, what the damaged one gave (port names, say) is all there is.
            if (QFileInfo::exists(programPath))
                readIniData(before, sections);
        }
        const QByteArray afterData = iniFileContent(current);
        const CopyState program = readCopy(programPath);
        const bool dataUsable = data == CopyState::DigestWrongLength;
        loaded = program == CopyState::Accepted || program == CopyState::DigestWrongLength ||
                 (program == CopyState::Missing && dataUsable);
        if (program == CopyState::Damaged) {
            noteDamagedCopy(programPath);
            // The data copy's values are worth more than what a damaged copy left halfway.
            if (dataUsable) {
                readIniData(afterData, sections);
                loaded = true;
            }
        }
        if (!digestsHaveLength(*this)) {
            const QString damaged = uiText("Hint_Passwd_config_file_error");
            userNotifier().notify(Severity::Warning, damaged, damaged);
        }
    }
    // A size the device could never report would make every page allocate nonsense.
    if (g_iMatrix_M < 1 || g_iMatrix_M > MaxMatrixSide)
        g_iMatrix_M = DefaultMatrixSize;
    if (g_iMatrix_N < 1 || g_iMatrix_N > MaxMatrixSide)
        g_iMatrix_N = DefaultMatrixSize;
    return loaded;
}

bool Settings::loadAtStartup()
{
    // A save cut short by a crash or a power cut leaves its temporary file beside the copy.
    if (!dataConfigPath().isEmpty())
        removeStaleSaveFiles(dataConfigPath());
    if (QDir::cleanPath(programConfigPath()) != QDir::cleanPath(dataConfigPath()))
        removeStaleSaveFiles(programConfigPath());
    // Run before the first load, so digests read from a file replace the defaults and a first run
    // without a file still has the defaults.
    if (digestFiller())
        digestFiller()(*this);
    g_iMatrix_M = DefaultMatrixSize;
    g_iMatrix_N = DefaultMatrixSize;
    rebuildPortNameKeys();
    // The first load finds the stored size, the second the names. For a stored 32 by 8, the first
    // table ends at Output16; only after the second rebuild are Output17 to Output32 bound, ready
    // for the second load.
    load();
    rebuildPortNameKeys();
    return load();
}

bool Settings::writeCopy(const QString &path, bool &failureShown)
{
    bool written = false;
    const auto damaged = m_damagedCopies.constFind(path);
    // No damaged copy is known, or it has gone since, so there is nothing to keep aside and a
    // leftover entry is dropped.
    if (damaged == m_damagedCopies.cend() || !QFileInfo::exists(path)) {
        m_damagedCopies.remove(path);
        written = true;
    } else if (QFile::rename(path, *damaged)) {
        // Forgotten only after the rename worked; QFile::rename() refuses an existing target, and
        // after a failure the entry stays for the next save to try again.
        m_damagedCopies.remove(path);
        written = true;
    }
    // A damaged copy that could not be kept aside stays where it is, unwritten.
    if (written) {
        const IniSection *const sections[] = {&m_section};
        written = writeIniFile(path, sections);
    }
    // failureShown belongs to one copy and stays set, so later failures of that copy are silent;
    // the return value still tells of them.
    if (!written && !failureShown) {
        failureShown = true;
        m_failureToReport = true;
    }
    return written;
}

bool Settings::save()
{
    if (m_beforeSave)
        m_beforeSave(*this);
    bool allWritten = true;
    const QString dataPath = dataConfigPath();
    if (!dataPath.isEmpty())
        allWritten = writeCopy(dataPath, m_dataSaveFailureShown);
    const QString programPath = programConfigPath();
    if (QDir::cleanPath(programPath) != QDir::cleanPath(dataPath))
        allWritten = writeCopy(programPath, m_programSaveFailureShown) && allWritten;
    // Both copies failing in one save is one failure to the user, who sees a box once a run;
    // every later failure still reaches standard error.
    if (std::exchange(m_failureToReport, false))
        reportConfigWriteFailure();
    else if (!allWritten)
        noteConfigWriteFailure();
    return allWritten;
}

bool Settings::storeSceneName(int slot, QStringView name)
{
    if (slot < 0 || slot >= SceneNameCount)
        return false;
    setBufferText(sceneNames[std::size_t(slot)], name);
    // The name stays in memory even if the save fails, and the caller gets the same false as for a
    // slot out of range.
    return save();
}

void setDefaultDigestFiller(DefaultDigestFiller filler)
{
    digestFiller() = std::move(filler);
}

Settings &settings()
{
    // The folders are looked up at the first call, so it should come after the application object
    // is created; before that, the current folder is taken for the program folder.
    static Settings instance(AppPaths::forRunningProgram());
    return instance;
}
