// The classes of the host component library that a component creates with
// hart::New<T>(), one a line. Their objects are made inside the host library
// (host/factories.cpp), so that an object's code (its destructor, the count
// that keeps it alive) stays with the host and an object outlives the
// component that asked for it: a host may unload a component and release
// its items afterwards.
//
// A new host class that a component creates is added here, and nowhere else.
#pragma once

#define HART_HOST_CLASSES(X) \
  X(HartItemRef)             \
  X(HartReferenceList)       \
  X(HartItemCollection)      \
  X(HartClassFlags)          \
  X(HartEnumValue)           \
  X(HartOutputClass)         \
  X(HartOutputClassList)     \
  X(HartStatusClasses)       \
  X(HartBitEnumValue)        \
  X(HartIndexList)           \
  X(HartVariableType)        \
  X(HartVariable)            \
  X(HartDataItem)            \
  X(HartDataItemList)        \
  X(HartTransaction)         \
  X(HartTransactionList)     \
  X(HartResponseCode)        \
  X(HartResponseCodeList)    \
  X(HartCommand)             \
  X(HartMenuItem)            \
  X(HartMenuItemList)        \
  X(HartMenu)                \
  X(HartMethod)              \
  X(HartArrayElement)        \
  X(HartArrayElementList)    \
  X(HartArray)               \
  X(HartMember)              \
  X(HartMemberList)          \
  X(HartCollection)          \
  X(HartDependentList)       \
  X(HartRelation)            \
  X(HartEditDisplay)         \
  X(HartRefreshRelation)     \
  X(HartWriteAsOneRelation)  \
  X(HartErrorSink)           \
  X(KeyedCollection)         \
  X(HartByteArray)
