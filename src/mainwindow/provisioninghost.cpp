/*
 * Opens and closes the window's main link for the provisioning steps. Each open method first
 * writes the interface kind into the shared settings, and for RS-232C and TCP also the port or
 * address, then calls the link's open.
 */
#include "mainwindow/provisioninghost.h"

#include "app/appstate.h"
#include "link/linkcontrol.h"

void WindowProvisioningHost::closeLink() { m_link.fncComm_Close(); }

void WindowProvisioningHost::openRs232c(int comPort)
{
    m_state.settings.InterfaceKind = 0;
    m_state.settings.ComPortNumber = comPort;
    m_link.fncComm_Open();
}

void WindowProvisioningHost::openUdp()
{
    // To the UDP link's own remote address (the settings' UDPADDR or the properties dialog).
    m_state.settings.InterfaceKind = 4;
    m_link.fncComm_Open();
}

void WindowProvisioningHost::openTcp(const QString& host, int port)
{
    m_state.settings.InterfaceKind = 3;
    m_state.settings.TcpRemoteAddress = host;
    m_state.settings.TcpRemotePort = port;
    // TCP also copies the host and port onto the link object itself, besides storing them in the
    // settings.
    m_link.tcpRemoteHost = host;
    m_link.tcpRemotePort = port;
    m_link.fncComm_Open();
}
