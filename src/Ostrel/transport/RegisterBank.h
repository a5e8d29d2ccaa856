#ifndef OSTREL_TRANSPORT_REGISTERBANK_H
#define OSTREL_TRANSPORT_REGISTERBANK_H

// A port whose registers are served by functions: how the SDK's transport-layer modules and
// the simulated cameras publish their state to the GenICam engine. Each register has an
// address, a length and a getter, and a setter when it is writable; integers and floats are
// little-endian. An access must fall on registers entirely (gaps are refused with the address
// range); a write to part of a register reads it, changes those bytes and writes it whole.

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "OstrelGenApi/IPort.h"

namespace Ostrel
{
    namespace Transport
    {
        class RegisterBank : public GenApi::IPort
        {
          public:
            typedef std::function<int64_t()> IntegerGetter;
            typedef std::function<void(int64_t)> IntegerSetter;
            typedef std::function<double()> FloatGetter;
            typedef std::function<void(double)> FloatSetter;
            typedef std::function<std::string()> StringGetter;
            typedef std::function<void(const std::string&)> StringSetter;

            /**
             * @param name What the port serves, for messages ("Stream0 transport layer").
             */
            explicit RegisterBank(std::string name);
            ~RegisterBank();

            /** An integer register of 1 to 8 bytes; read-only without a setter. */
            void AddInteger(uint64_t address, unsigned length, IntegerGetter get, IntegerSetter set = nullptr);

            /** An 8-byte IEEE double register. */
            void AddFloat(uint64_t address, FloatGetter get, FloatSetter set = nullptr);

            /** A text register of a fixed length, zero-padded; a longer text is cut short. */
            void AddString(uint64_t address, unsigned length, StringGetter get, StringSetter set = nullptr);

            /** A block of raw bytes (a file access buffer, an event's data). */
            void AddBytes(uint64_t address, unsigned length, std::function<void(uint8_t*)> read,
                          std::function<void(const uint8_t*)> write = nullptr);

            GenApi::EAccessMode GetAccessMode() const override;
            void Read(void* pBuffer, int64_t Address, int64_t Length) override;
            void Write(const void* pBuffer, int64_t Address, int64_t Length) override;

          private:
            struct Register
            {
                unsigned length;
                std::function<void(uint8_t*)> read;        // fills length bytes
                std::function<void(const uint8_t*)> write; // takes length bytes; empty: read-only
            };

            void Add(uint64_t address, Register reg);
            template <class Visit>
            void Walk(int64_t address, int64_t length, const char* what, Visit visit);

            std::string m_name;
            std::map<uint64_t, Register> m_registers;
        };
    } // namespace Transport
} // namespace Ostrel

#endif
