#pragma once
// A deleter that deletes nothing: hands out an object that lives elsewhere (a function-local static)
// through a std::shared_ptr, so that callers holding formatters by shared pointer can hold it too.

namespace pmx
{
struct null_deleter
{
    template <class T> void operator()(T* /*object*/) const noexcept {}
};
} // namespace pmx
