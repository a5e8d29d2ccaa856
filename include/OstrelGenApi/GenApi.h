#ifndef OSTREL_GENAPI_GENAPI_H
#define OSTREL_GENAPI_GENAPI_H

// Everything of the GenApi layer in one include.

#include "OstrelGenApi/Autovector.h"
#include "OstrelGenApi/Container.h"
#include "OstrelGenApi/GCString.h"
#include "OstrelGenApi/IBase.h"
#include "OstrelGenApi/IBoolean.h"
#include "OstrelGenApi/ICategory.h"
#include "OstrelGenApi/ICommand.h"
#include "OstrelGenApi/IDestroy.h"
#include "OstrelGenApi/IDeviceInfo.h"
#include "OstrelGenApi/IEnumEntry.h"
#include "OstrelGenApi/IEnumeration.h"
#include "OstrelGenApi/IEnumerationT.h"
#include "OstrelGenApi/IFloat.h"
#include "OstrelGenApi/IInteger.h"
#include "OstrelGenApi/INode.h"
#include "OstrelGenApi/INodeMap.h"
#include "OstrelGenApi/INodeMapDyn.h"
#include "OstrelGenApi/IPort.h"
#include "OstrelGenApi/IReference.h"
#include "OstrelGenApi/IRegister.h"
#include "OstrelGenApi/ISelector.h"
#include "OstrelGenApi/IString.h"
#include "OstrelGenApi/IValue.h"
#include "OstrelGenApi/NodeCallback"
#include "OstrelGenApi/NodeClasses.h"
#include "OstrelGenApi/NodeMap.h"
#include "OstrelGenApi/Persistence.h"
#include "OstrelGenApi/Pointer"
#include "OstrelGenApi/References.h"
#include "OstrelGenApi/SelectorSet.h"
#include "OstrelGenApi/Types.h"

#endif
