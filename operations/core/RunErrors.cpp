// The runs' classification of engine errors by what they mean for the rest of the run.
#include "RunErrors.h"

#include "RunContext.h"
#include "ZipException.h"

#include <cerrno>

namespace {

bool IsDiskFull(int err) { return err == ENOSPC || err == EDQUOT; }

} // namespace

RunError ClassifyRunError(const std::exception_ptr& error, const std::string& archivePath)
{
    RunError out;
    try {
        std::rethrow_exception(error);
    } catch (const CZipException& e) {
        out.message = e.GetErrorMessage();
        out.aborted = e.m_iCause == CZipException::abortedAction || e.m_iCause == CZipException::abortedSafely;
        out.stopsRun = !out.aborted && CZipException::Kind(e.m_iCause) == ErrorKind::run;
        out.diskFull = IsDiskFull(e.m_iCause) || (e.m_iCause == CZipException::generic && IsDiskFull(e.m_sysError));
    } catch (const CFileException& e) {
        out.message = e.GetErrorMessage();
        out.diskFull = IsDiskFull(e.m_sysError);
        out.stopsRun = e.Kind() == ErrorKind::run;
        // An I/O error reading a file being added is that file's trouble; on the archive nothing more can
        // be written or read.
        if (e.m_sysError == EIO && e.m_fileName != archivePath)
            out.stopsRun = false;
    } catch (const std::exception& e) {
        out.message = DescribeException(e);
        out.stopsRun = ExceptionKind(e) == ErrorKind::run;
    } catch (...) {
        out.message = CurrentExceptionMessage();
        out.stopsRun = true;
    }
    return out;
}

RunError CurrentRunError(const std::string& archivePath)
{
    return ClassifyRunError(std::current_exception(), archivePath);
}
