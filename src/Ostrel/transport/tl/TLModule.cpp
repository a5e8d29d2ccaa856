/*
 * Creates a module's node map from an embedded description and connects its port to the module's
 * register bank. The node map is destroyed through the engine when the module ends.
 */
#include "transport/tl/TLModule.h"

#include "OstrelException.h"
#include "OstrelGenApi/NodeMap.h"
#include "transport/EmbeddedFiles.h"

namespace Ostrel
{
    namespace Transport
    {
        TLModule::TLModule(const char* description, const std::string& deviceName, const char* portName)
            : m_registers(deviceName), m_nodeMap(GenApi::CreateNodeMap(deviceName.c_str()))
        {
            // A constructor that throws runs no destructor, so the node map is destroyed here
            // before the exception is rethrown unchanged.
            try
            {
                m_nodeMap->LoadXMLFromString(EmbeddedFile(description).c_str());
                if (!m_nodeMap->Connect(&m_registers, portName))
                    OSTREL_THROW(OSTREL_ERR_ERROR, (std::string("The description ") + description + " has no port " + portName).c_str());
            }
            catch (...)
            {
                GenApi::DestroyNodeMap(m_nodeMap);
                throw;
            }
        }

        TLModule::~TLModule()
        {
            GenApi::DestroyNodeMap(m_nodeMap);
        }

        GenApi::INodeMap& TLModule::NodeMap() const
        {
            return *m_nodeMap;
        }
    } // namespace Transport
} // namespace Ostrel
