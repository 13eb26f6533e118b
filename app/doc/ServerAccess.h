#pragma once
// What the predictors share in talking to the prediction server: making its objects by class, reading
// the arrays and numbers it answers without trusting their shape, and the conversions of its times,
// zones and spring counts. The server keeps its arrays of one answer equally long and its numbers in
// range; these readers do not rely on it.

#include "api/ZvkespLib.h"
#include "pvc/DateTime.h"
#include "pvc/TimeZone.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace hv
{
class CFeature_Point;

// The station's record (attribute 45000) exactly as stored; none when absent.
std::optional<QString> StationDataOf(const CFeature_Point& feature);

// What a station's server object is loaded with besides its reference port.
struct SLoadArguments
{
    explicit SLoadArguments(const CFeature_Point& feature);
    // The low 16 bits of the cell's data version.
    short dataVersion;
    short area;
    QString number;
    std::optional<QString> data;
};

// Local and remote servers included, as the program has always asked.
constexpr DWORD kServerContext = 0x17;

// What the user is told when the server cannot be made (hr): why, and what to do about it. The library's
// path, where its registration names one, says which file to build or mend.
QString ServerFailureMessage(HRESULT hr, const QString& library = QString());
// Where that message goes: the program shows it in a message box; none (the default) writes it to
// standard error. Returns the previous one.
using ServerFailureNotice = std::function<void(const QString&)>;
ServerFailureNotice SetServerFailureNotice(ServerFailureNotice notice);
// The first failure of a run is told, once; a station without its server otherwise shows only empty values.
void NoteServerFailure(HRESULT hr, const com::CLSID& clsid);

// Creates an object of the class, runs it and asks it for T. A class without T gives null; any other
// failure throws com::CComError (and is noted).
template <class T> com::CComSmartPtr<T> CreateServerObject(const com::CLSID& clsid)
{
    try
    {
        com::CComSmartPtr<com::IUnknown> unknown(clsid, nullptr, kServerContext);
        if (!unknown)
            return nullptr;
        const HRESULT hr = com::OleRun(unknown);
        if (FAILED(hr))
            throw com::CComError(hr);
        return com::CComSmartPtr<T>(unknown);
    }
    catch (const com::CComError& e)
    {
        NoteServerFailure(e.Error(), clsid);
        throw;
    }
}

// The elements of a one-dimensional array of exactly that VARIANT type (VT_ARRAY | type); empty for
// anything else. Only VT_R8, VT_DATE and VT_I2 elements are read.
std::vector<double> ReadRealArray(const VARIANT& v, com::VARTYPE type);
std::vector<std::int16_t> ReadShortArray(const VARIANT& v);

// The server's DATE in UTC, both ways.
double ToServerDate(const pvc::CDateTime& t);
pvc::CDateTime FromServerDate(double date);

// A zone of the bias offsetDays x 1440 minutes, rounded half away from zero; the default "UTC" zone for
// an offset that is no number or beyond a day.
pvc::CTimeZone ZoneFromServerOffset(double offsetDays);

// The server's days after new or full moon to spring tide, rounded half away from zero; none outside
// 0..255 or for no number.
std::optional<int> SpringDelayFromServer(double days);

// Signed whole local days from t to the nearest spring tide, springs falling delayDays after each new
// and full moon: the earlier one when it is strictly nearer.
int GetDaysToNearestSprings(const pvc::CDateTime& t, const pvc::CTimeZone& zone, int delayDays);
} // namespace hv
