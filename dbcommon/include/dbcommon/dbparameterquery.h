// Default values of parameters, and the one-table parameter query built in a query
// definition.
#pragma once

#include <cstdint>

#include "dbcommon/dbquerydefinition.h"

// The destination becomes a single value of the parameter's type holding its default: the
// date-time 1900-01-01 00:00:00, one blank for a string, decimal zero, else zero.
void setDefaultParameterValue(const DbParameterInfo* parameter, DbValue* destination);

// Puts a copy of the table and of the count parameters into the definition, replacing (and
// releasing) its tables, parameters and input values. With input values, each input or
// input-output parameter takes a copy of the next of the nInputValues values (a null record
// once they run out) and the others a null record; without, every parameter takes its
// default. kDbSuccess; kDbInvalidArgument without a definition or with a count but no
// parameters; kDbNoMemory, leaving what was built for the definition's owner to release.
unsigned buildTableParameterQuery(DbQueryDefinition* definition, const DbTableInfo* table,
                                  std::uint32_t& count, DbParameterInfo* const* parameters,
                                  DbValue* const* inputValues, std::uint32_t nInputValues);

// Destroys the count entries of both arrays and frees them; both pointers become null.
void freeParameterArrays(std::uint32_t count, DbParameterInfo**& parameters, DbValue**& values);
