#include "EntryPassword.h"

#include "ZipEngine.h"

std::optional<ItemResult> RunPassword::Read(CZipEngine& engine, const EntryInfo& info, RunContext& ctx,
                                            const std::function<void()>& read)
{
    if (info.isFolder || !info.IsEncrypted()) {
        read();
        return std::nullopt;
    }
    if (m_encryptedLeft > 0)
        --m_encryptedLeft; // now the ones after this entry
    if (m_skipAll)
        return ItemResult::Skipped();
    RunObserver::PasswordQuestion question{SplitItemName(info.fileName).second, false, m_encryptedLeft};
    std::string password = m_known;
    std::string failed;
    bool asked = false;
    for (;;) {
        if (password.empty() || asked) {
            const RunObserver::PasswordAnswer answer = ctx.observer.AskEntryPassword(question, password);
            if (ctx.CancelRequested())
                return ItemResult::Cancelled();
            if (answer != RunObserver::PasswordAnswer::given) {
                m_skipAll = answer == RunObserver::PasswordAnswer::skipAll;
                return ItemResult::Skipped(); // Cancel of the question skips the entry
            }
        }
        const bool lastTry = asked && password == failed;
        asked = true;
        engine.SetPassword(password.c_str());
        try {
            read();
        } catch (const CZipException& e) {
            engine.SetPassword(nullptr);
            if (e.m_iCause != CZipException::badPassword || lastTry)
                throw;
            failed = password;
            question.wrongPassword = true;
            continue;
        } catch (...) {
            engine.SetPassword(nullptr);
            throw;
        }
        engine.SetPassword(nullptr);
        m_known = password;
        return std::nullopt;
    }
}
