// Typed node pointers (CIntegerPtr ...). Each forwards the methods of its target interface
// through operator->, which throws on an empty pointer; the pointer's own operators
// (__call__, __ref__, __deref__, __eq__, __ne__, __nonzero__) shadow the interface's.

%{
#include "OstrelGenApi/Pointer"

// The pointer classes are instantiated with their arguments written as the GenApi namespace
// names them (CPointer< IInteger,IBase >), which is how they read in messages and overload
// prototypes; the wrapper code that spells them so needs the namespace.
using namespace Ostrel::GenApi;
%}

%include "NodeMapArguments.i"

// On a pointer the link lists are results, not arguments.
OSTREL_LIST_RESULT(Ostrel::GenApi::node_vector, Ostrel::GenApi::INode, Children)
OSTREL_LIST_RESULT(Ostrel::GenApi::node_vector, Ostrel::GenApi::INode, Parents)
OSTREL_LIST_RESULT(Ostrel::GenApi::node_vector, Ostrel::GenApi::INode, LockNodes)

// __ref__ reads through the pointer; an empty pointer gives NotImplemented, like every
// operator method.
%feature("python:maybecall") Ostrel::GenApi::CPointer::operator*;

// A pointer refers to its node without owning it; the Python object keeps the node's own
// Python object (which keeps the node object alive) for as long as it lives.
%pythonappend Ostrel::GenApi::CPointer::CPointer %{
        if args:
            self.__dict__["_node"] = args[0]
%}
%pythonappend Ostrel::GenApi::CFloatPtr::CFloatPtr %{
        if args:
            self.__dict__["_node"] = args[0]
%}

// The float pointer derives from a pointer instantiation, which SWIG must know before the
// class is read; it is declared again below, after the instantiations.
%ignore Ostrel::GenApi::CFloatPtr;
%include "OstrelGenApi/Pointer"

%template(CBasePtr) Ostrel::GenApi::CPointer< IBase, IBase >;
%template(CNodePtr) Ostrel::GenApi::CPointer< INode, IBase >;
%template(CValuePtr) Ostrel::GenApi::CPointer< IValue, IBase >;
%template(CCategoryPtr) Ostrel::GenApi::CPointer< ICategory, IBase >;
%template(CBooleanPtr) Ostrel::GenApi::CPointer< IBoolean, IBase >;
%template(CIntegerPtr) Ostrel::GenApi::CPointer< IInteger, IBase >;
%template(CStringPtr) Ostrel::GenApi::CPointer< IString, IBase >;
%template(CRegisterPtr) Ostrel::GenApi::CPointer< IRegister, IBase >;
%template(CEnumerationPtr) Ostrel::GenApi::CPointer< IEnumeration, IBase >;
%template(CEnumEntryPtr) Ostrel::GenApi::CPointer< IEnumEntry, IBase >;
%template(CSelectorPtr) Ostrel::GenApi::CPointer< ISelector, IBase >;
%template(CCommandPtr) Ostrel::GenApi::CPointer< ICommand, IBase >;
%template(_SWIG_CFltPtr) Ostrel::GenApi::CPointer< IFloat, IBase >;
%template(CNodeMapPtr) Ostrel::GenApi::CPointer< INodeMap, INodeMap >;
%template(CNodeMapDynPtr) Ostrel::GenApi::CPointer< INodeMapDyn, INodeMap >;
%template(CDeviceInfoPtr) Ostrel::GenApi::CPointer< IDeviceInfo, INodeMap >;

// The float pointer as the header declares it. Its objects are deleted through the base's
// virtual destructor, so the class has no destructor of its own.
%rename("%s") Ostrel::GenApi::CFloatPtr;
%nodefaultdtor Ostrel::GenApi::CFloatPtr;
namespace Ostrel
{
    namespace GenApi
    {
        /**
         * Pointer to a float feature, which can also reach the integer or enumeration node
         * given as the float's cast alias.
         */
        class CFloatPtr : public CPointer<IFloat, IBase>
        {
          public:
            /** Creates an empty pointer. */
            CFloatPtr();

            /**
             * Creates a pointer to the float interface of a node.
             *
             * @param pB The node; empty result when null or not a float.
             */
            CFloatPtr(IBase* pB);

            /**
             * The float's cast alias as an integer; throws when the pointer is empty.
             *
             * @return The integer node, or a null pointer when there is no integer alias.
             */
            IInteger* GetIntAlias();

            /**
             * The float's cast alias as an enumeration; throws when the pointer is empty.
             *
             * @return The enumeration node, or a null pointer when there is no such alias.
             */
            IEnumeration* GetEnumAlias();
        };
    } // namespace GenApi
} // namespace Ostrel

%clear Ostrel::GenApi::node_vector & Children;
%clear Ostrel::GenApi::node_vector & Parents;
%clear Ostrel::GenApi::node_vector & LockNodes;

// The access predicates of the pointers, tried after the plain node form in this order.
// An empty pointer is neither readable nor anything else.
%inline %{
namespace Ostrel
{
    namespace GenApi
    {
        /** True when the pointer points to a readable node. */
        template <class T, class B>
        inline bool IsReadable(const CPointer<T, B>& ptr)
        {
            return ptr.IsValid() && IsReadable(ptr->GetAccessMode());
        }

        /** True when the pointer points to a writable node. */
        template <class T, class B>
        inline bool IsWritable(const CPointer<T, B>& ptr)
        {
            return ptr.IsValid() && IsWritable(ptr->GetAccessMode());
        }

        /** True when the pointer points to a node that is neither NI nor NA. */
        template <class T, class B>
        inline bool IsAvailable(const CPointer<T, B>& ptr)
        {
            return ptr.IsValid() && IsAvailable(ptr->GetAccessMode());
        }

        /** True when the pointer points to a node that is not NI. */
        template <class T, class B>
        inline bool IsImplemented(const CPointer<T, B>& ptr)
        {
            return ptr.IsValid() && IsImplemented(ptr->GetAccessMode());
        }
    } // namespace GenApi
} // namespace Ostrel
%}

%define OSTREL_POINTER_PREDICATES(T)
%template(IsReadable) Ostrel::GenApi::IsReadable< T, Ostrel::GenApi::IBase >;
%template(IsWritable) Ostrel::GenApi::IsWritable< T, Ostrel::GenApi::IBase >;
%template(IsAvailable) Ostrel::GenApi::IsAvailable< T, Ostrel::GenApi::IBase >;
%template(IsImplemented) Ostrel::GenApi::IsImplemented< T, Ostrel::GenApi::IBase >;
%enddef

OSTREL_POINTER_PREDICATES(Ostrel::GenApi::IBase)
OSTREL_POINTER_PREDICATES(Ostrel::GenApi::INode)
OSTREL_POINTER_PREDICATES(Ostrel::GenApi::IValue)
OSTREL_POINTER_PREDICATES(Ostrel::GenApi::ICategory)
OSTREL_POINTER_PREDICATES(Ostrel::GenApi::IBoolean)
OSTREL_POINTER_PREDICATES(Ostrel::GenApi::IInteger)
OSTREL_POINTER_PREDICATES(Ostrel::GenApi::IString)
OSTREL_POINTER_PREDICATES(Ostrel::GenApi::IRegister)
OSTREL_POINTER_PREDICATES(Ostrel::GenApi::IEnumeration)
OSTREL_POINTER_PREDICATES(Ostrel::GenApi::IEnumEntry)
OSTREL_POINTER_PREDICATES(Ostrel::GenApi::ISelector)
OSTREL_POINTER_PREDICATES(Ostrel::GenApi::ICommand)
OSTREL_POINTER_PREDICATES(Ostrel::GenApi::IFloat)

// Binding a node to another is allowed to unbind (null) on the node classes only.
%clear Ostrel::GenApi::INode * pBase;
