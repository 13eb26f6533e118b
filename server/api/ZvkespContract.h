#pragma once
// The contract of ZvkespLib.h as data: every type of the library ZvkespLib 3.0 in library order, each
// interface's methods in slot order with member identifiers, parameter names, directions and types,
// help strings and flags. The server's type-library resource is written from it, and the tests hold
// the header's declarations against it.

#include "com/TypeLibData.h"

const com::STypeLibData& ZvkespContract();
