@echo off
cls
MENU tamrok
call zvfile05.bat %1 %2 %3
