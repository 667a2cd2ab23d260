#include "EntryPassword.h"

#include "ZipEngine.h"

RunPassword::Result RunPassword::Read(CZipEngine& engine, const EntryInfo& info, RunContext& ctx,
                                      const std::function<void()>& read)
{
    if (info.isFolder || !info.IsEncrypted()) {
        read();
        return Result::done;
    }
    std::string password = m_known;
    std::string failed;
    bool asked = false;
    for (;;) {
        if (password.empty() || asked) {
            const bool given = ctx.observer.AskPassword(SplitItemName(info.fileName).second, password);
            if (ctx.CancelRequested())
                return Result::cancelled;
            if (!given) {
                ctx.End(info.fileName, ItemEnd::skipped); // Cancel of the question skips the entry
                return Result::skipped;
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
            ctx.observer.OnWrongPassword(SplitItemName(info.fileName).second);
            continue;
        } catch (...) {
            engine.SetPassword(nullptr);
            throw;
        }
        engine.SetPassword(nullptr);
        m_known = password;
        return Result::done;
    }
}
