/*
 * Keeps reference counts right while icon holders are loaded, copied, resized, refreshed and
 * emptied. A holder stores a set together with a handle taken from that set, and whichever path
 * refills it, the old handle goes back to the old set before the set pointer is replaced.
 * LoadResource finds or loads a set and passes it to SetIconSet, as SetFromImageList does with a
 * set it builds itself. The constructors enter the holder in a process-wide list, through which
 * ReleaseAll empties the holders.
 */
#include "mfcx/widgets/SizedIcon.h"

#include "mfcx/widgets/ImageList.h"
#include "mfcx/widgets/Resources.h"

#include <QIcon>
#include <QWidget>

#include <map>
#include <set>

namespace mfcx
{
namespace
{
// A plain pointer, made on first use, so that holders with static storage can register or be
// destroyed at any point of start-up and shutdown.
std::set<CSizedIcon*>* s_holders = nullptr;

std::map<WORD, std::weak_ptr<CIcon2>>& IconCache()
{
    static std::map<WORD, std::weak_ptr<CIcon2>> cache;
    return cache;
}

void Register(CSizedIcon* holder)
{
    if (!s_holders)
        s_holders = new std::set<CSizedIcon*>;
    s_holders->insert(holder);
}
} // namespace

CSizedIcon::CSizedIcon()
{
    Register(this);
}

CSizedIcon::CSizedIcon(int resourceId, int mode, QSize size)
{
    Register(this);
    if (resourceId != 0)
        LoadResource(resourceId, mode, size);
}

CSizedIcon::CSizedIcon(const CSizedIcon& source, int mode, QSize size) : m_mode(mode)
{
    Register(this);
    if (!source.m_iconSet)
        return;
    if (HICON hicon = source.m_iconSet->GetHIcon(mode, size))
    {
        m_iconSet = source.m_iconSet;
        m_hicon = hicon;
    }
}

CSizedIcon::CSizedIcon(const CSizedIcon& other)
{
    Register(this);
    *this = other;
}

CSizedIcon::~CSizedIcon()
{
    Release();
    if (s_holders)
        s_holders->erase(this);
}

CSizedIcon& CSizedIcon::operator=(const CSizedIcon& other)
{
    if (this == &other)
        return *this;
    // Taken before the old handle is given back: for two holders of one handle the count goes 2,
    // 3, 2.
    if (other.m_iconSet)
        other.m_iconSet->AddRefHIcon(other.m_hicon);
    if (m_iconSet)
        m_iconSet->ReleaseHIcon(m_hicon);
    m_iconSet = other.m_iconSet;
    m_hicon = other.m_hicon;
    m_mode = other.m_mode;
    return *this;
}

std::shared_ptr<CIcon2> CSizedIcon::LoadIconSet(int resourceId)
{
    auto& cache = IconCache();
    const WORD key = WORD(resourceId);
    // An entry whose set has died fails to lock and is overwritten below; a failed load stores
    // nothing, so the next request tries again.
    if (const auto found = cache.find(key); found != cache.end())
        if (auto live = found->second.lock())
            return live;
    auto iconSet = std::make_shared<CIcon2>();
    const QString path = CResourceRegistry::Instance().ImagePath(resourceId);
    if (path.isEmpty() || !iconSet->LoadIconGroup(path))
        return nullptr;
    cache[key] = iconSet;
    return iconSet;
}

void CSizedIcon::LoadResource(int resourceId, int mode, QSize size)
{
    if (resourceId == 0)
    {
        Release();
        return;
    }
    if (auto iconSet = LoadIconSet(resourceId))
        SetIconSet(std::move(iconSet), mode, size);
}

void CSizedIcon::SetIconSet(std::shared_ptr<CIcon2> iconSet, int mode, QSize size)
{
    // GetHIcon already counts a reference for the caller, so no AddRefHIcon follows.
    HICON hicon = iconSet ? iconSet->GetHIcon(mode, size) : nullptr;
    if (!hicon)
    {
        Release();
        return;
    }
    // Given back after the new one is taken: when both are the same handle it never drops to 0.
    if (m_iconSet)
        m_iconSet->ReleaseHIcon(m_hicon);
    m_iconSet = std::move(iconSet);
    m_hicon = hicon;
    m_mode = mode;
}

void CSizedIcon::SetFromImageList(const CImageList& list, int index, bool alpha, int mode)
{
    auto iconSet = std::make_shared<CIcon2>();
    if (!iconSet->LoadFromImageList(list.GetImage(index), alpha))
        return;
    SetIconSet(std::move(iconSet), mode, list.GetImageSize());
}

HICON CSizedIcon::GetHIcon()
{
    if (!m_iconSet || !m_hicon)
        return nullptr;
    // The holder's reference moves to the handle returned here, so a caller must not keep the
    // earlier one.
    m_hicon = m_iconSet->RefreshHIcon(m_hicon, m_mode);
    return m_hicon;
}

void CSizedIcon::Release()
{
    if (m_iconSet && m_hicon)
        m_iconSet->ReleaseHIcon(m_hicon);
    m_iconSet.reset();
    m_hicon = nullptr;
    m_mode = 0;
}

void CSizedIcon::ReleaseAll()
{
    if (!s_holders)
        return;
    for (CSizedIcon* holder : *s_holders)
        holder->Release();
    // Null makes later destructors skip the erase and lets the next new holder start a fresh list.
    delete std::exchange(s_holders, nullptr);
}
void ApplyWindowIcon(QWidget* window, CSizedIcon& small, CSizedIcon& big)
{
    QIcon icon;
    for (CSizedIcon* holder : {&small, &big})
        if (const HICON handle = holder->GetHIcon())
            icon.addPixmap(handle->Pixmap());
    if (!icon.isNull())
        window->setWindowIcon(icon);
}
} // namespace mfcx
