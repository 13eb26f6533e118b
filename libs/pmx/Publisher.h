#pragma once
// Publishers and subscribers: the user's unit and format choices and the notices file tell every window
// that shows them when they changed. T is the publishing class itself (it derives from CPublisher<T>).
//
// Subscribers are told in the order of their addresses. A subscriber may unsubscribe itself or another
// one during a pass, and subscribe new ones, which are told from the next pass on. A Publish from inside
// a subscriber's OnPublished does nothing: the running pass goes on. User-interface thread only.

#include "env/ContextScope.h"
#include "pmx/DescribeObject.h"
#include "pmx/ScopedFlag.h"

#include <set>

namespace pmx
{
template <class T> class CSubscriber
{
public:
    virtual void OnPublished(T& publisher) = 0;
    // Does not unsubscribe: the deriving class unsubscribes before it goes (in its destructor or when
    // its window is destroyed).
    virtual ~CSubscriber() = default;
};

template <class T> class CPublisher
{
public:
    CPublisher() = default;
    CPublisher(const CPublisher&) = delete;
    CPublisher& operator=(const CPublisher&) = delete;

    void Subscribe(CSubscriber<T>* subscriber)
    {
        if (m_publishing)
            m_pending.insert(subscriber);
        else
            m_subscribers.insert(subscriber);
    }

    void Unsubscribe(CSubscriber<T>* subscriber)
    {
        // Taken out of both sets: one subscribed before and again during a pass is in both, and must
        // not come back when the pass merges the pending ones.
        m_pending.erase(subscriber);
        const auto it = m_subscribers.find(subscriber);
        if (it == m_subscribers.end())
            return;
        if (m_publishing && it == m_cursor)
        {
            ++m_cursor;
            m_cursorMoved = true;
        }
        m_subscribers.erase(it);
    }

    // Tells every subscriber. An exception from a subscriber passes to the caller with the publish
    // recorded as context; the publisher can publish again afterwards.
    void Publish()
    {
        env::CContextScope scope(u"Publish()", DescribeObject(static_cast<const T*>(this)), __FILE__,
                                 __LINE__);
        if (m_publishing)
            return;
        CScopedFlag publishing(m_publishing);
        // Subscribers added during the pass join when it ends, however it ends.
        struct CMergePending
        {
            CPublisher& publisher;
            ~CMergePending()
            {
                publisher.m_subscribers.insert(publisher.m_pending.begin(), publisher.m_pending.end());
                publisher.m_pending.clear();
            }
        } merge{*this};

        m_cursor = m_subscribers.begin();
        while (m_cursor != m_subscribers.end())
        {
            m_cursorMoved = false;
            (*m_cursor)->OnPublished(*static_cast<T*>(this));
            if (m_cursor == m_subscribers.end())
                break;
            if (!m_cursorMoved)
                ++m_cursor;
        }
    }

private:
    using CSubscriberSet = std::set<CSubscriber<T>*>;

    bool m_publishing = false;
    CSubscriberSet m_subscribers;
    // Subscribed while publishing; told from the next pass on.
    CSubscriberSet m_pending;
    // The subscriber being told.
    typename CSubscriberSet::iterator m_cursor;
    // Set when the subscriber under the cursor unsubscribed and the cursor already moved on.
    bool m_cursorMoved = false;
};
} // namespace pmx
