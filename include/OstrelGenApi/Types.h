#ifndef OSTREL_GENAPI_TYPES_H
#define OSTREL_GENAPI_TYPES_H

#include <cstdint>

namespace Ostrel
{
    namespace GenApi
    {
        /** Signedness of an integer register. */
        enum ESign
        {
            Signed,        //!< the register holds a two's-complement value
            Unsigned,      //!< the register holds an unsigned value
            _UndefinedSign //!< not set
        };

        /** Access mode of a node. */
        enum EAccessMode
        {
            NI,                   //!< not implemented
            NA,                   //!< not available
            WO,                   //!< write only
            RO,                   //!< read only
            RW,                   //!< read and write
            _UndefinedAccesMode,  //!< not yet determined
            _CycleDetectAccesMode //!< being determined; seen again only inside a dependency cycle
        };

        /** How expert a user must be to see a feature. */
        enum EVisibility
        {
            Beginner = 0,
            Expert = 1,
            Guru = 2,
            Invisible = 3,
            _UndefinedVisibility = 99
        };

        /** How a node caches the value it reads from its port. */
        enum ECachingMode
        {
            NoCache,              //!< every read goes to the device
            WriteThrough,         //!< a written value is cached as it is written
            WriteAround,          //!< a write invalidates; the next read fetches and caches
            _UndefinedCachingMode //!< not set
        };

        /** How a number is best presented to a user. */
        enum ERepresentation
        {
            Linear,
            Logarithmic,
            Boolean,
            PureNumber,
            HexNumber,
            IPV4Address,
            MACAddress,
            _UndefinedRepresentation
        };

        /** Byte order of a register. */
        enum EEndianess
        {
            BigEndian,
            LittleEndian,
            _UndefinedEndian
        };

        /** Whether a node is defined by a standard or by its maker. */
        enum ENameSpace
        {
            Custom,
            Standard,
            _UndefinedNameSpace
        };

        /** The standard a node map's standard name space refers to. */
        enum EStandardNameSpace
        {
            _None,
            GEV,
            IIDC,
            CL,
            USB,
            _UndefinedStandardNameSpace
        };

        /** A three-valued yes/no answer. */
        enum EYesNo
        {
            Yes = 1,
            No = 0,
            _UndefinedYesNo = 2
        };

        /** Monotony of a converter formula. */
        enum ESlope
        {
            Increasing,
            Decreasing,
            Varying,
            Automatic,
            _UndefinedESlope
        };

        /** Checks to run when a GenICam description is loaded (a bit set). */
        enum EXMLValidation
        {
            xvLoad = 0x00000001L,
            xvCycles = 0x00000002L,
            xvSFNC = 0x00000004L,
            xvDefault = 0x00000000L,
            xvAll = 0xffffffffL,
            _UndefinedEXMLValidation = 0x8000000L
        };

        /** Notation in which a float is displayed. */
        enum EDisplayNotation
        {
            fnAutomatic,
            fnFixed,
            fnScientific,
            _UndefinedEDisplayNotation
        };

        /** The principal interface a node implements. */
        enum EInterfaceType
        {
            intfIValue,
            intfIBase,
            intfIInteger,
            intfIBoolean,
            intfICommand,
            intfIFloat,
            intfIString,
            intfIRegister,
            intfICategory,
            intfIEnumeration,
            intfIEnumEntry,
            intfIPort
        };

        /** The kind of link followed when a node's neighbours are listed. */
        enum ELinkType
        {
            ctParentNodes,
            ctReadingChildren,
            ctWritingChildren,
            ctInvalidatingChildren,
            ctDependingNodes,
            ctTerminalNodes
        };

        /** How the valid values of a number are stepped. */
        enum EIncMode
        {
            noIncrement,
            fixedIncrement,
            listIncrement
        };

        /** Direction of a converter formula. */
        enum EInputDirection
        {
            idFrom,
            idTo,
            idNone
        };

        /** Schema version of a GenICam description. */
        enum EGenApiSchemaVersion
        {
            v1_0 = 1,
            v1_1 = 2,
            _Undefined = -1
        };

#ifndef SWIG
        /** When a node callback runs relative to the node map's lock. */
        enum ECallbackType
        {
            cbPostInsideLock = 1,  //!< while the node map's lock is still held
            cbPostOutsideLock = 2  //!< after the node map's lock has been released
        };
#endif

        /**
         * Combines two access modes into the mode of a node that needs both.
         *
         * Not implemented wins over everything, then not available; a read-only and a
         * write-only part together can do neither; otherwise the narrower mode wins.
         */
        inline EAccessMode Combine(EAccessMode Peter, EAccessMode Paul)
        {
            if (Peter == NI || Paul == NI)
                return NI;
            if (Peter == NA || Paul == NA)
                return NA;
            if ((Peter == RO && Paul == WO) || (Peter == WO && Paul == RO))
                return NA;
            if (Peter == WO || Paul == WO)
                return WO;
            if (Peter == RO || Paul == RO)
                return RO;
            return RW;
        }

        /** Combines two visibilities: the more expert one wins. */
        inline EVisibility Combine(EVisibility Peter, EVisibility Paul)
        {
            if (Peter == Invisible || Paul == Invisible)
                return Invisible;
            if (Peter == Guru || Paul == Guru)
                return Guru;
            if (Peter == Expert || Paul == Expert)
                return Expert;
            return Beginner;
        }

        /** Combines two caching modes: the less caching one wins. */
        inline ECachingMode Combine(ECachingMode Peter, ECachingMode Paul)
        {
            if (Peter == NoCache || Paul == NoCache)
                return NoCache;
            if (Peter == WriteAround || Paul == WriteAround)
                return WriteAround;
            return WriteThrough;
        }

        /** True when the access mode allows reading. */
        inline bool IsReadable(EAccessMode AccessMode)
        {
            return AccessMode == RO || AccessMode == RW;
        }

        /** True when the access mode allows writing. */
        inline bool IsWritable(EAccessMode AccessMode)
        {
            return AccessMode == WO || AccessMode == RW;
        }

        /** True unless the access mode is not implemented or not available. */
        inline bool IsAvailable(EAccessMode AccessMode)
        {
            return !(AccessMode == NI || AccessMode == NA);
        }

        /** True unless the access mode is not implemented. */
        inline bool IsImplemented(EAccessMode AccessMode)
        {
            return AccessMode != NI;
        }

        /** True when a feature of visibility Visibility is shown at the level MaxVisiblity. */
        inline bool IsVisible(EVisibility Visibility, EVisibility MaxVisiblity)
        {
            return static_cast<int>(Visibility) <= static_cast<int>(MaxVisiblity);
        }

        /** True when the caching mode caches values at all. */
        inline bool IsCacheable(ECachingMode CachingMode)
        {
            return CachingMode != NoCache;
        }

        /** Handle of a registered node callback. */
        typedef intptr_t CallbackHandleType;
    } // namespace GenApi
} // namespace Ostrel

#endif
