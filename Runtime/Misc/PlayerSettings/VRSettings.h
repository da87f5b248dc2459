#pragma once

// The per-device options of head-mounted displays that the player settings
// carry ("vrSettings"). Nothing in this build reads them; they are kept so
// that stored settings read and write back unchanged. The two "Google" nodes
// share a type name but not a layout: readers tell them apart by field name.
struct VRSettings
{
    struct DeviceNone
    {
        static const char* GetTypeString() { return "DeviceNone"; }
        template <class TransferFunction> void Transfer(TransferFunction&) {}
    };

    struct Cardboard
    {
        int depthFormat = 0;
        bool enableTransitionView = false;

        static const char* GetTypeString() { return "Google"; }
        template <class TransferFunction> void Transfer(TransferFunction& transfer)
        {
            TRANSFER(depthFormat);
            transfer.Align();
            TRANSFER(enableTransitionView);
        }
    };

    struct Daydream
    {
        int depthFormat = 0;
        bool useSustainedPerformanceMode = false;
        bool enableVideoLayer = false;
        bool useProtectedVideoMemory = false;
        int minimumSupportedHeadTracking = 0;
        int maximumSupportedHeadTracking = 1;

        static const char* GetTypeString() { return "Google"; }
        template <class TransferFunction> void Transfer(TransferFunction& transfer)
        {
            TRANSFER(depthFormat);
            TRANSFER(useSustainedPerformanceMode);
            TRANSFER(enableVideoLayer);
            TRANSFER(useProtectedVideoMemory);
            transfer.Align();
            TRANSFER(minimumSupportedHeadTracking);
            TRANSFER(maximumSupportedHeadTracking);
        }
    };

    struct HoloLens
    {
        int depthFormat = 1;
        bool depthBufferSharingEnabled = true;

        static const char* GetTypeString() { return "HoloLens"; }
        template <class TransferFunction> void Transfer(TransferFunction& transfer)
        {
            TRANSFER(depthFormat);
            TRANSFER(depthBufferSharingEnabled);
        }
    };

    struct Oculus
    {
        bool sharedDepthBuffer = true;
        bool dashSupport = true;
        bool lowOverheadMode = false;
        bool protectedContext = false;
        bool v2Signing = false;

        static const char* GetTypeString() { return "Oculus"; }
        template <class TransferFunction> void Transfer(TransferFunction& transfer)
        {
            TRANSFER(sharedDepthBuffer);
            TRANSFER(dashSupport);
            TRANSFER(lowOverheadMode);
            TRANSFER(protectedContext);
            TRANSFER(v2Signing);
            transfer.Align();
        }
    };

    DeviceNone none;
    Cardboard cardboard;
    Daydream daydream;
    HoloLens hololens;
    Oculus oculus;
    bool enable360StereoCapture = false;

    static constexpr bool kSerializedMightContainPPtr = false;
    static const char* GetTypeString() { return "VRSettings"; }
    // A device node or field missing from stored data keeps its value.
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TRANSFER(none);
        transfer.Align();
        TRANSFER(cardboard);
        transfer.Align();
        TRANSFER(daydream);
        transfer.Align();
        TRANSFER(hololens);
        transfer.Align();
        TRANSFER(oculus);
        transfer.Align();
        TRANSFER(enable360StereoCapture);
        transfer.Align();
    }
};
