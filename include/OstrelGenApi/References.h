#ifndef OSTREL_GENAPI_REFERENCES_H
#define OSTREL_GENAPI_REFERENCES_H

// Reference holders: feature members that exist before the node map they refer to. Each
// implements a node interface by forwarding to the node bound with SetReference. An unbound
// holder (the device lacks the feature) reports the access mode NI and refuses every other
// call with Ostrel::Exception OSTREL_ERR_GENICAM_ACCESS naming the feature.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "OstrelDefs.h"
#include "OstrelException.h"
#include "OstrelGenApi/IBoolean.h"
#include "OstrelGenApi/ICommand.h"
#include "OstrelGenApi/IEnumerationT.h"
#include "OstrelGenApi/IFloat.h"
#include "OstrelGenApi/IInteger.h"
#include "OstrelGenApi/IRegister.h"
#include "OstrelGenApi/IString.h"
#include "OstrelGenApi/Lifetime.h"

namespace Ostrel
{
    namespace GenApi
    {
#ifndef SWIG
        namespace detail
        {
            /**
             * Throws the error of a call on a holder that is bound to no node: the feature is
             * not present, unless the holder's owner said why it is unbound (a camera that is
             * not initialized has no node map yet).
             */
            [[noreturn]] inline void ThrowFeatureNotPresent(const GenICam::gcstring& Name, const char* FuncName,
                                                            const std::string* UnboundReason = nullptr)
            {
                std::string msg = "Feature ";
                msg += Name.empty() ? std::string("(unnamed)") : "'" + Name.str() + "'";
                if (UnboundReason != nullptr && !UnboundReason->empty())
                    msg += ": " + *UnboundReason;
                else
                    msg += " not present (reference not valid): the device or transport layer does not offer it";
                throw ::Ostrel::Exception(__LINE__, __FILE__, FuncName, msg.c_str(), OSTREL_ERR_GENICAM_ACCESS);
            }

            /**
             * Why a holder is unbound when the reason is its owner's state rather than a
             * feature the device lacks; shared by all holders of one owner.
             */
            class UnboundReason
            {
              public:
                /** Sets the reason reported while unbound; empty: the feature is not present. */
                void SetUnboundReason(std::shared_ptr<const std::string> Reason) { m_pUnboundReason = std::move(Reason); }

              protected:
                std::shared_ptr<const std::string> m_pUnboundReason;
            };
        } // namespace detail
#endif

        /**
         * The node part of every reference holder: TInterface is the interface the holder
         * offers, TTarget the interface it forwards to (the same except for typed
         * enumerations).
         */
        template <class TInterface, class TTarget = TInterface>
        class CValueRefT : public TInterface
#ifndef SWIG
            , public detail::UnboundReason
#endif
        {
          public:
            /**
             * Creates an unbound holder.
             *
             * @param Name The feature's name, used in messages while the holder is unbound.
             */
            explicit CValueRefT(const char* Name = "") : m_pRef(NULL), m_Name(Name) {}

            /** Destroys the holder; the node is not touched. */
            virtual ~CValueRefT() {}

            /**
             * Binds the holder to a node; a node that does not offer the holder's interface
             * leaves it unbound. The holder keeps the node object alive, so that after its
             * node map is gone the holder reports "node map destroyed" instead of reaching a
             * destroyed node.
             *
             * @param pBase The node, or a null pointer to unbind.
             */
            virtual void SetReference(INode* pBase)
            {
                m_pRef = dynamic_cast<TTarget*>(pBase);
#ifndef SWIG
                m_pKeep = m_pRef ? ShareNode(pBase) : std::shared_ptr<void>();
#endif
            }

            /** True when the holder is bound to a node. */
            bool IsBound() const
            {
                return m_pRef != NULL;
            }

            /**
             * Sets the feature name reported while the holder is unbound.
             *
             * @param Name The feature's name.
             */
            void SetFeatureName(const GenICam::gcstring& Name)
            {
                m_Name = Name;
            }

            virtual EAccessMode GetAccessMode() const { return m_pRef ? m_pRef->GetAccessMode() : NI; }
            virtual bool IsSelector() const { return Ref(__func__)->IsSelector(); }
            virtual void GetSelectedFeatures(FeatureList_t& Features) const { Ref(__func__)->GetSelectedFeatures(Features); }
            virtual void GetSelectingFeatures(FeatureList_t& Features) const { Ref(__func__)->GetSelectingFeatures(Features); }
            virtual GenICam::gcstring GetName(bool FullQualified = false) const
            {
                return m_pRef ? m_pRef->GetName(FullQualified) : m_Name;
            }
            virtual ENameSpace GetNameSpace() const { return Ref(__func__)->GetNameSpace(); }
            virtual EVisibility GetVisibility() const { return Ref(__func__)->GetVisibility(); }
            virtual void InvalidateNode() { Ref(__func__)->InvalidateNode(); }
            virtual bool IsCachable() const { return Ref(__func__)->IsCachable(); }
            virtual EYesNo IsAccessModeCacheable() const { return Ref(__func__)->IsAccessModeCacheable(); }
            virtual ECachingMode GetCachingMode() const { return Ref(__func__)->GetCachingMode(); }
            virtual int64_t GetPollingTime() const { return Ref(__func__)->GetPollingTime(); }
            virtual GenICam::gcstring GetToolTip() const { return Ref(__func__)->GetToolTip(); }
            virtual GenICam::gcstring GetDescription() const { return Ref(__func__)->GetDescription(); }
            virtual GenICam::gcstring GetDisplayName() const { return Ref(__func__)->GetDisplayName(); }
            virtual GenICam::gcstring GetDeviceName() const { return Ref(__func__)->GetDeviceName(); }
            virtual void GetChildren(NodeList_t& Children, ELinkType LinkType = ctReadingChildren) const
            {
                Ref(__func__)->GetChildren(Children, LinkType);
            }
            virtual void GetParents(NodeList_t& Parents) const { Ref(__func__)->GetParents(Parents); }
            virtual void GetLockNodes(NodeList_t& LockNodes) const { Ref(__func__)->GetLockNodes(LockNodes); }
            virtual CallbackHandleType RegisterCallback(CNodeCallback* pCallback) { return Ref(__func__)->RegisterCallback(pCallback); }
            virtual bool DeregisterCallback(CallbackHandleType hCallback) { return Ref(__func__)->DeregisterCallback(hCallback); }
            virtual INodeMap* GetNodeMap() const { return Ref(__func__)->GetNodeMap(); }
            virtual GenICam::gcstring GetEventID() const { return Ref(__func__)->GetEventID(); }
            virtual bool IsStreamable() const { return Ref(__func__)->IsStreamable(); }
            virtual void GetPropertyNames(GenICam::gcstring_vector& PropertyNames) const { Ref(__func__)->GetPropertyNames(PropertyNames); }
            virtual bool GetProperty(const GenICam::gcstring& PropertyName, GenICam::gcstring& ValueStr, GenICam::gcstring& AttributeStr)
            {
                return Ref(__func__)->GetProperty(PropertyName, ValueStr, AttributeStr);
            }
            virtual void ImposeAccessMode(EAccessMode ImposedAccessMode) { Ref(__func__)->ImposeAccessMode(ImposedAccessMode); }
            virtual void ImposeVisibility(EVisibility ImposedVisibility) { Ref(__func__)->ImposeVisibility(ImposedVisibility); }
            virtual INode* GetAlias() const { return Ref(__func__)->GetAlias(); }
            virtual INode* GetCastAlias() const { return Ref(__func__)->GetCastAlias(); }
            virtual GenICam::gcstring GetDocuURL() const { return Ref(__func__)->GetDocuURL(); }
            virtual bool IsDeprecated() const { return Ref(__func__)->IsDeprecated(); }
            virtual EInterfaceType GetPrincipalInterfaceType() const { return Ref(__func__)->GetPrincipalInterfaceType(); }
            virtual bool IsFeature() const { return Ref(__func__)->IsFeature(); }
            virtual INode* GetNode() { return Ref(__func__)->GetNode(); }
            virtual GenICam::gcstring ToString(bool Verify = false, bool IgnoreCache = false)
            {
                return Ref(__func__)->ToString(Verify, IgnoreCache);
            }
            virtual void FromString(const GenICam::gcstring& ValueStr, bool Verify = true) { Ref(__func__)->FromString(ValueStr, Verify); }
            virtual bool IsValueCacheValid() const { return m_pRef ? m_pRef->IsValueCacheValid() : false; }

          protected:
            /** The bound node; throws the not-present error when unbound. */
            TTarget* Ref(const char* FuncName) const
            {
                if (m_pRef == NULL)
                    detail::ThrowFeatureNotPresent(m_Name, FuncName, m_pUnboundReason.get());
                return m_pRef;
            }

            /** The bound node, or null. */
            TTarget* m_pRef;
            /** The feature's name for messages. */
            GenICam::gcstring m_Name;
#ifndef SWIG
            /** Keeps the bound node object alive while the holder is bound to it. */
            std::shared_ptr<void> m_pKeep;
#endif
        };

        /** An integer feature member. */
        class CIntegerRef : public CValueRefT<IInteger>
        {
          public:
            /**
             * Creates an unbound holder.
             *
             * @param Name The feature's name.
             */
            explicit CIntegerRef(const char* Name = "") : CValueRefT<IInteger>(Name) {}
            virtual void SetValue(int64_t Value, bool Verify = true) { Ref(__func__)->SetValue(Value, Verify); }
            virtual int64_t GetValue(bool Verify = false, bool IgnoreCache = false) { return Ref(__func__)->GetValue(Verify, IgnoreCache); }
            virtual int64_t GetMin() { return Ref(__func__)->GetMin(); }
            virtual int64_t GetMax() { return Ref(__func__)->GetMax(); }
            virtual EIncMode GetIncMode() { return Ref(__func__)->GetIncMode(); }
            virtual int64_t GetInc() { return Ref(__func__)->GetInc(); }
            virtual int64_autovector_t GetListOfValidValues(bool bounded = true) { return Ref(__func__)->GetListOfValidValues(bounded); }
            virtual ERepresentation GetRepresentation() { return Ref(__func__)->GetRepresentation(); }
            virtual GenICam::gcstring GetUnit() const { return Ref(__func__)->GetUnit(); }
            virtual void ImposeMin(int64_t Value) { Ref(__func__)->ImposeMin(Value); }
            virtual void ImposeMax(int64_t Value) { Ref(__func__)->ImposeMax(Value); }
        };

        /** A float feature member. */
        class CFloatRef : public CValueRefT<IFloat>
        {
          public:
            /**
             * Creates an unbound holder.
             *
             * @param Name The feature's name.
             */
            explicit CFloatRef(const char* Name = "") : CValueRefT<IFloat>(Name) {}
            virtual void SetValue(double Value, bool Verify = true) { Ref(__func__)->SetValue(Value, Verify); }
            virtual double GetValue(bool Verify = false, bool IgnoreCache = false) { return Ref(__func__)->GetValue(Verify, IgnoreCache); }
            virtual double GetMin() { return Ref(__func__)->GetMin(); }
            virtual double GetMax() { return Ref(__func__)->GetMax(); }
            virtual bool HasInc() { return Ref(__func__)->HasInc(); }
            virtual EIncMode GetIncMode() { return Ref(__func__)->GetIncMode(); }
            virtual double GetInc() { return Ref(__func__)->GetInc(); }
            virtual double_autovector_t GetListOfValidValues(bool bounded = true) { return Ref(__func__)->GetListOfValidValues(bounded); }
            virtual ERepresentation GetRepresentation() { return Ref(__func__)->GetRepresentation(); }
            virtual GenICam::gcstring GetUnit() const { return Ref(__func__)->GetUnit(); }
            virtual EDisplayNotation GetDisplayNotation() const { return Ref(__func__)->GetDisplayNotation(); }
            virtual int64_t GetDisplayPrecision() const { return Ref(__func__)->GetDisplayPrecision(); }
            virtual void ImposeMin(double Value) { Ref(__func__)->ImposeMin(Value); }
            virtual void ImposeMax(double Value) { Ref(__func__)->ImposeMax(Value); }
        };

        /** A boolean feature member. */
        class CBooleanRef : public CValueRefT<IBoolean>
        {
          public:
            /**
             * Creates an unbound holder.
             *
             * @param Name The feature's name.
             */
            explicit CBooleanRef(const char* Name = "") : CValueRefT<IBoolean>(Name) {}
            virtual void SetValue(bool Value, bool Verify = true) { Ref(__func__)->SetValue(Value, Verify); }
            virtual bool GetValue(bool Verify = false, bool IgnoreCache = false) const { return Ref(__func__)->GetValue(Verify, IgnoreCache); }
        };

        /** A text feature member. */
        class CStringRef : public CValueRefT<IString>
        {
          public:
            /**
             * Creates an unbound holder.
             *
             * @param Name The feature's name.
             */
            explicit CStringRef(const char* Name = "") : CValueRefT<IString>(Name) {}
            virtual void SetValue(const GenICam::gcstring& Value, bool Verify = true) { Ref(__func__)->SetValue(Value, Verify); }
            virtual GenICam::gcstring GetValue(bool Verify = false, bool IgnoreCache = false) { return Ref(__func__)->GetValue(Verify, IgnoreCache); }
            virtual int64_t GetMaxLength() { return Ref(__func__)->GetMaxLength(); }
        };

        /** A command feature member. */
        class CCommandRef : public CValueRefT<ICommand>
        {
          public:
            /**
             * Creates an unbound holder.
             *
             * @param Name The feature's name.
             */
            explicit CCommandRef(const char* Name = "") : CValueRefT<ICommand>(Name) {}
            virtual void Execute(bool Verify = true) { Ref(__func__)->Execute(Verify); }
            virtual bool IsDone(bool Verify = true) { return Ref(__func__)->IsDone(Verify); }
        };

        /** A register feature member. */
        class CRegisterRef : public CValueRefT<IRegister>
        {
          public:
            /**
             * Creates an unbound holder.
             *
             * @param Name The feature's name.
             */
            explicit CRegisterRef(const char* Name = "") : CValueRefT<IRegister>(Name) {}
            virtual void Set(const uint8_t* pBuffer, int64_t Length, bool Verify = true) { Ref(__func__)->Set(pBuffer, Length, Verify); }
            virtual void Get(uint8_t* pBuffer, int64_t Length, bool Verify = false, bool IgnoreCache = false)
            {
                Ref(__func__)->Get(pBuffer, Length, Verify, IgnoreCache);
            }
            virtual int64_t GetLength() { return Ref(__func__)->GetLength(); }
            virtual int64_t GetAddress() { return Ref(__func__)->GetAddress(); }
        };

        /**
         * A typed enumeration feature member: values of EnumT are mapped to the bound
         * node's entries by the symbolic names given with SetEnumReference.
         */
        template <class EnumT>
        class CEnumerationTRef : public CValueRefT<IEnumerationT<EnumT>, IEnumeration>
        {
            typedef CValueRefT<IEnumerationT<EnumT>, IEnumeration> Base;

          public:
            /**
             * Creates an unbound holder.
             *
             * @param Name The feature's name.
             */
            explicit CEnumerationTRef(const char* Name = "") : Base(Name), m_MapValid(false) {}

            virtual void SetReference(INode* pBase)
            {
                Base::SetReference(pBase);
                m_MapValid = false;
            }

            /** The most values an enumeration type may map; more is a caller's mistake, not a type. */
            static const int kMaxEnums = 65536;

            virtual void SetEnumReference(int Index, GenICam::gcstring Name)
            {
                if (Index < 0)
                    OSTREL_THROW(OSTREL_ERR_GENICAM_INVALID_ARGUMENT, "SetEnumReference: the index must not be negative");
                if (Index >= kMaxEnums)
                    OSTREL_THROW(OSTREL_ERR_GENICAM_OUT_OF_RANGE,
                        ("SetEnumReference: the index " + std::to_string(Index) + " is beyond the " + std::to_string(kMaxEnums) +
                         " values an enumeration type may have").c_str());
                if (static_cast<size_t>(Index) >= m_Symbolics.size())
                    m_Symbolics.resize(static_cast<size_t>(Index) + 1);
                m_Symbolics[static_cast<size_t>(Index)] = Name;
                m_MapValid = false;
            }

            virtual void SetNumEnums(int NumEnums)
            {
                if (NumEnums < 0)
                    OSTREL_THROW(OSTREL_ERR_GENICAM_INVALID_ARGUMENT, "SetNumEnums: the count must not be negative");
                if (NumEnums > kMaxEnums)
                    OSTREL_THROW(OSTREL_ERR_GENICAM_OUT_OF_RANGE,
                        ("SetNumEnums: " + std::to_string(NumEnums) + " is more than the " + std::to_string(kMaxEnums) +
                         " values an enumeration type may have").c_str());
                m_Symbolics.resize(static_cast<size_t>(NumEnums));
                m_MapValid = false;
            }

            virtual void GetSymbolics(StringList_t& Symbolics) { this->Ref(__func__)->GetSymbolics(Symbolics); }
            virtual void GetEntries(NodeList_t& Entries) { this->Ref(__func__)->GetEntries(Entries); }
            virtual void SetIntValue(int64_t Value, bool Verify = true) { this->Ref(__func__)->SetIntValue(Value, Verify); }
            virtual int64_t GetIntValue(bool Verify = false, bool IgnoreCache = false) { return this->Ref(__func__)->GetIntValue(Verify, IgnoreCache); }
            virtual IEnumEntry* GetEntryByName(const GenICam::gcstring& Symbolic) { return this->Ref(__func__)->GetEntryByName(Symbolic); }
            virtual IEnumEntry* GetEntry(const int64_t IntValue) { return this->Ref(__func__)->GetEntry(IntValue); }
            virtual IEnumEntry* GetCurrentEntry(bool Verify = false, bool IgnoreCache = false)
            {
                return this->Ref(__func__)->GetCurrentEntry(Verify, IgnoreCache);
            }

            virtual void SetValue(EnumT Value, bool Verify = true)
            {
                IEnumEntry* pEntry = EntryOf(Value, __func__);
                this->m_pRef->SetIntValue(pEntry->GetValue(), Verify);
            }

            virtual EnumT GetValue(bool Verify = false, bool IgnoreCache = false)
            {
                const int64_t raw = this->Ref(__func__)->GetIntValue(Verify, IgnoreCache);
                BuildMap();
                for (size_t i = 0; i < m_RawToEnum.size(); ++i)
                    if (m_RawToEnum[i].first == raw)
                        return m_RawToEnum[i].second;
                std::string msg = "Feature '" + this->m_pRef->GetName().str() + "': the current entry (value " + std::to_string(raw) +
                                  ") has no counterpart in the SDK's enumeration type";
                OSTREL_THROW(OSTREL_ERR_GENICAM_RUN_TIME, msg.c_str());
            }

            using Base::GetEntry;

            virtual IEnumEntry* GetEntry(const EnumT Value)
            {
                this->Ref(__func__);
                const size_t index = static_cast<size_t>(Value);
                if (static_cast<int64_t>(Value) < 0 || index >= m_Symbolics.size() || m_Symbolics[index].empty())
                    return NULL;
                return this->m_pRef->GetEntryByName(m_Symbolics[index]);
            }

          private:
            IEnumEntry* EntryOf(EnumT Value, const char* FuncName)
            {
                this->Ref(FuncName);
                IEnumEntry* pEntry = GetEntry(Value);
                if (pEntry == NULL)
                {
                    std::string msg = "Feature '" + this->m_pRef->GetName().str() + "' has no entry for the value " +
                                      std::to_string(static_cast<int64_t>(Value));
                    const size_t index = static_cast<size_t>(Value);
                    if (static_cast<int64_t>(Value) >= 0 && index < m_Symbolics.size() && !m_Symbolics[index].empty())
                        msg += " ('" + m_Symbolics[index].str() + "')";
                    throw ::Ostrel::Exception(__LINE__, __FILE__, FuncName, msg.c_str(), OSTREL_ERR_GENICAM_INVALID_ARGUMENT);
                }
                return pEntry;
            }

            // Entry values never change once a description is loaded, so the raw value of
            // each symbolic name is looked up once per binding.
            void BuildMap()
            {
                if (m_MapValid)
                    return;
                m_RawToEnum.clear();
                for (size_t i = 0; i < m_Symbolics.size(); ++i)
                {
                    if (m_Symbolics[i].empty())
                        continue;
                    IEnumEntry* pEntry = this->m_pRef->GetEntryByName(m_Symbolics[i]);
                    if (pEntry != NULL)
                        m_RawToEnum.push_back(std::make_pair(pEntry->GetValue(), static_cast<EnumT>(i)));
                }
                m_MapValid = true;
            }

            std::vector<GenICam::gcstring> m_Symbolics;
            std::vector<std::pair<int64_t, EnumT> > m_RawToEnum;
            bool m_MapValid;
        };
    } // namespace GenApi
} // namespace Ostrel

#endif
