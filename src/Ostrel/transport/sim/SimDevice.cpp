/*
 * Puts a SimCameraModel behind the device interface. The nested Port forwards register reads and
 * writes to the model until the model is lost. The single SimStream draws its frames from the same
 * model. Lose marks both device and model lost before it tells the listener.
 */
#include "transport/sim/SimDevice.h"

#include "OstrelException.h"
#include "transport/EmbeddedFiles.h"

namespace Ostrel
{
    namespace Transport
    {
        GenApi::EAccessMode SimDevice::Port::GetAccessMode() const
        {
            // A lost camera reports NA, so GenApi sees its port as unusable.
            return m_model.IsLost() ? GenApi::NA : GenApi::RW;
        }

        void SimDevice::Port::Read(void* pBuffer, int64_t Address, int64_t Length)
        {
            // Checked before every access, so a read after Lose throws instead of reaching the
            // registers.
            if (m_model.IsLost())
                m_model.ThrowLost();
            m_model.Registers().Read(pBuffer, Address, Length);
        }

        void SimDevice::Port::Write(const void* pBuffer, int64_t Address, int64_t Length)
        {
            if (m_model.IsLost())
                m_model.ThrowLost();
            m_model.Registers().Write(pBuffer, Address, Length);
        }

        // m_model is declared before m_stream and m_port, so it is built first and both can take a
        // reference to it.
        SimDevice::SimDevice(SimCameraIdentity identity, std::shared_ptr<SimCameraMemory> memory)
            : m_model(std::move(identity), std::move(memory)), m_stream(m_model), m_port(m_model)
        {
        }

        SimDevice::~SimDevice()
        {
            Close();
        }

        GenApi::IPort& SimDevice::ControlPort()
        {
            return m_port;
        }

        std::string SimDevice::Description()
        {
            return EmbeddedFile("SimCamera.xml");
        }

        unsigned int SimDevice::NumStreams()
        {
            return 1;
        }

        IDataStream& SimDevice::Stream(unsigned int index)
        {
            if (index != 0)
                OSTREL_THROW(OSTREL_ERR_INVALID_INDEX, ("The simulated camera has one stream; there is no stream " + std::to_string(index)).c_str());
            return m_stream;
        }

        void SimDevice::SetListener(IDeviceListener* listener)
        {
            std::lock_guard<std::mutex> lock(m_listenerMutex);
            m_listener = listener;
        }

        void SimDevice::Lose()
        {
            // exchange lets Lose run once; later calls return at once.
            if (m_lost.exchange(true))
                return;
            m_model.Lose();
            // The listener is called with m_listenerMutex held, so it cannot be swapped or cleared
            // during the call. OnDeviceLost must not call SetListener, because the mutex is not
            // recursive.
            std::lock_guard<std::mutex> lock(m_listenerMutex);
            if (m_listener != nullptr)
                m_listener->OnDeviceLost();
        }

        void SimDevice::Close()
        {
            m_stream.Stop();
            SetListener(nullptr);
        }
    } // namespace Transport
} // namespace Ostrel
