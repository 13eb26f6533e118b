#pragma once
// Per-stream choice of how a value type is written. Each type T has one slot index in every stream:
// its pointer word holds a heap holder of the stream's formatter, shared between streams that copied
// their format from one another; the long word of the same index is free for the type (a distance keeps
// its unit there). Extra are the further arguments the formatter takes besides the value.

#include <QString>

#include <ios>
#include <memory>
#include <new>
#include <ostream>

namespace env
{
template <class T, class... Extra> class CIosFormatter
{
public:
    class CIosFormatterBase
    {
    public:
        virtual QString operator()(const T& value, Extra... extra) const = 0;
        virtual ~CIosFormatterBase() = default;
    };

    // Carries a formatter to install, as in `stream << CIosFormatter<T>::Set(formatter)`.
    struct CManipulator
    {
        std::shared_ptr<const CIosFormatterBase> formatter;

        friend std::wostream& operator<<(std::wostream& stream, const CManipulator& manipulator)
        {
            Install(stream, manipulator.formatter);
            return stream;
        }
    };

    template <class Formatter> static CManipulator Set(const Formatter& formatter)
    {
        return CManipulator{std::make_shared<Formatter>(formatter)};
    }

    static int GetIndex()
    {
        static const int index = std::ios_base::xalloc();
        return index;
    }

    // The stream's formatter, installing a new Default one when the stream has none yet.
    template <class Default> static std::shared_ptr<const CIosFormatterBase> Get(std::ios_base& stream)
    {
        void*& slot = stream.pword(GetIndex());
        if (!slot)
        {
            slot = new CHolder{std::make_shared<Default>()};
            stream.register_callback(&OnStreamEvent, GetIndex());
        }
        return static_cast<CHolder*>(slot)->formatter;
    }

    static void Install(std::ios_base& stream, std::shared_ptr<const CIosFormatterBase> formatter)
    {
        void*& slot = stream.pword(GetIndex());
        if (slot)
        {
            delete static_cast<CHolder*>(slot);
            slot = nullptr;
        }
        else
        {
            stream.register_callback(&OnStreamEvent, GetIndex());
        }
        slot = new CHolder{std::move(formatter)};
    }

    static void OnStreamEvent(std::ios_base::event event, std::ios_base& stream, int index)
    {
        void*& slot = stream.pword(index);
        switch (event)
        {
        case std::ios_base::erase_event:
            delete static_cast<CHolder*>(slot);
            slot = nullptr;
            break;
        case std::ios_base::copyfmt_event:
            // The slot holds the source stream's holder: take a holder of our own for the same formatter.
            if (slot)
                slot = new (std::nothrow) CHolder{static_cast<CHolder*>(slot)->formatter};
            break;
        case std::ios_base::imbue_event:
            break;
        }
    }

private:
    struct CHolder
    {
        std::shared_ptr<const CIosFormatterBase> formatter;
    };
};
} // namespace env
