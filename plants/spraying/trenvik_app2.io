TRENVIK  APP2: mixing and spraying  -  I/O list
===============================================

E = PLC input, written by the trainer.  A = PLC output, read by the trainer.
A bit is 1 when the signal is made or active: power on, relay tripped, button
held, selector in position 1, limit switch or light barrier made.
Drives run only while E0.0 is 1 and their overload input is 0; the component
valves need E0.0 only. Level switches answer with some noise near their level
(in brackets: the level above which the switch is always made).

INPUTS
Addr  Symbol           Meaning                                  Driven by
----- ---------------- ---------------------------------------- -----------------
E0.0  POWER_ON         plant power is on                        power on / e-stop
E0.1  M1_OVERLOAD      overload tripped: mixer M1 (tank 1)      cabinet chkRT1
E0.2  M2_OVERLOAD      overload tripped: pump M2 (tank 1 to 2)  cabinet chkRT2
E0.3  M3_OVERLOAD      overload tripped: mixer M3 (tank 2)      cabinet chkRT3
E0.4  M4_OVERLOAD      overload tripped: pump M4 (to nozzles)   cabinet chkRT4
E0.5  M5_OVERLOAD      overload tripped: dryer 1 fan M5         cabinet chkRT5
E0.6  M6_OVERLOAD      overload tripped: dryer 2 fan M6         cabinet chkRT6
E0.7  M7_OVERLOAD      overload tripped: chain conveyor M7      cabinet chkRT7

E1.7  QUIT_ALARMS      quit alarms                              button btnE1_7

E2.0  MIX_AUTO         mixing selector: 0 manual, 1 automatic   selector selE2_0
E2.1  AUTO_MIX_START   auto mixing start                        button btnE2_1
E2.2  AUTO_MIX_STOP    auto mixing stop                         button btnE2_2
E2.3  MIXER1_START     mixer (tank 1) start                     button btnE2_3
E2.4  MIXER1_STOP      mixer (tank 1) stop                      button btnE2_4
E2.5  VALVE_A_BTN      component A valve button                 button btnE2_5
E2.6  VALVE_B_BTN      component B valve button                 button btnE2_6

E3.0  FILL_AUTO        filling selector: 0 manual, 1 automatic  selector selE3_0
E3.1  AUTO_FILL_START  auto filling start                       button btnE3_1
E3.2  AUTO_FILL_STOP   auto filling stop                        button btnE3_2
E3.3  PUMP1_START      pump 1 start                             button btnE3_3
E3.4  PUMP1_STOP       pump 1 stop                              button btnE3_4
E3.5  MIXER2_START     mixer (tank 2) start                     button btnE3_5
E3.6  MIXER2_STOP      mixer (tank 2) stop                      button btnE3_6

E4.0  PUMP2_START      pump 2 start                             button btnE4_0
E4.1  PUMP2_STOP       pump 2 stop                              button btnE4_1
E4.2  DRYER1_START     dryer 1 fan start                        button btnE4_2
E4.3  DRYER1_STOP      dryer 1 fan stop                         button btnE4_3
E4.4  DRYER2_START     dryer 2 fan start                        button btnE4_4
E4.5  DRYER2_STOP      dryer 2 fan stop                         button btnE4_5
E4.6  CONVEYOR_START   conveyor start                           button btnE4_6
E4.7  CONVEYOR_STOP    conveyor stop                            button btnE4_7

E5.0  SPRAY_AUTO       spraying selector: 0 manual, 1 automatic selector selE5_0
E5.1  PASS_1           pass selector at pass 1                  selector selE5_1
E5.2  PASS_2           pass selector at pass 2                  selector selE5_1
E5.3  AUTO_SPRAY_START auto spraying start                      button btnE5_3
E5.4  AUTO_SPRAY_STOP  auto spraying stop                       button btnE5_4
E5.5  NOZZLE1_BTN      nozzle 1 button                          button btnE5_5
E5.6  NOZZLE2_BTN      nozzle 2 button                          button btnE5_6

E6.0  T1_MIN_LEVEL     tank 1 minimum level switch (> 500)      field model
E6.1  T1_MAX_LEVEL     tank 1 maximum level switch (> 8800)     field model
E6.2  T2_MIN_LEVEL     tank 2 minimum level switch (> 600)      field model
E6.3  T2_MAX_LEVEL     tank 2 maximum level switch (> 27000)    field model
E6.4  T2_REFILL_LEVEL  tank 2 refill level switch (> 17400)     field model
E6.5  SPRAY1_ENTRY_LB  spray station 1 entrance light barrier   field model
E6.6  SPRAY1_EXIT_LB   spray station 1 exit light barrier       field model
E6.7  SPRAY2_ENTRY_LB  spray station 2 entrance light barrier   field model

E7.0  SPRAY2_EXIT_LB   spray station 2 exit light barrier       field model

OUTPUTS
Addr  Symbol              Meaning                                  Read by
----- ------------------- ---------------------------------------- -----------------
A8.0  QUIT_ALARMS_LT      light of btnE1_7: quit alarms            switchboard lamps
A8.1  AUTO_MIX_START_LT   light of btnE2_1: auto mixing start      switchboard lamps
A8.2  AUTO_MIX_STOP_LT    light of btnE2_2: auto mixing stop       switchboard lamps
A8.3  MIXER1_START_LT     light of btnE2_3: mixer (tank 1) start   switchboard lamps
A8.4  MIXER1_STOP_LT      light of btnE2_4: mixer (tank 1) stop    switchboard lamps
A8.5  VALVE_A_LT          light of btnE2_5: component A valve      switchboard lamps
A8.6  VALVE_B_LT          light of btnE2_6: component B valve      switchboard lamps
A8.7  AUTO_FILL_START_LT  light of btnE3_1: auto filling start     switchboard lamps

A9.0  AUTO_FILL_STOP_LT   light of btnE3_2: auto filling stop      switchboard lamps
A9.1  T1_LEVEL_OK_LT      lamp tank 1 level ok                     switchboard lamps
A9.2  T1_FILL_REQ_LT      lamp tank 1 filling request              switchboard lamps
A9.3  PUMP1_START_LT      light of btnE3_3: pump 1 start           switchboard lamps
A9.4  PUMP1_STOP_LT       light of btnE3_4: pump 1 stop            switchboard lamps
A9.5  MIXER2_START_LT     light of btnE3_5: mixer (tank 2) start   switchboard lamps
A9.6  MIXER2_STOP_LT      light of btnE3_6: mixer (tank 2) stop    switchboard lamps

A10.0 PUMP2_START_LT      light of btnE4_0: pump 2 start           switchboard lamps
A10.1 PUMP2_STOP_LT       light of btnE4_1: pump 2 stop            switchboard lamps
A10.2 DRYER1_START_LT     light of btnE4_2: dryer 1 fan start      switchboard lamps
A10.3 DRYER1_STOP_LT      light of btnE4_3: dryer 1 fan stop       switchboard lamps
A10.4 DRYER2_START_LT     light of btnE4_4: dryer 2 fan start      switchboard lamps
A10.5 DRYER2_STOP_LT      light of btnE4_5: dryer 2 fan stop       switchboard lamps
A10.6 CONVEYOR_START_LT   light of btnE4_6: conveyor start         switchboard lamps
A10.7 CONVEYOR_STOP_LT    light of btnE4_7: conveyor stop          switchboard lamps

A11.0 AUTO_SPRAY_START_LT light of btnE5_3: auto spraying start    switchboard lamps
A11.1 AUTO_SPRAY_STOP_LT  light of btnE5_4: auto spraying stop     switchboard lamps
A11.2 NOZZLE1_LT          light of btnE5_5: nozzle 1               switchboard lamps
A11.3 NOZZLE2_LT          light of btnE5_6: nozzle 2               switchboard lamps

A12.0 M1_MIXER1_RUN       mixer motor M1 (tank 1) run              field model
A12.1 M2_PUMP1_RUN        pump motor M2 run: tank 1 to tank 2      field model
A12.2 M3_MIXER2_RUN       mixer motor M3 (tank 2) run              field model
A12.3 M4_PUMP2_RUN        pump motor M4 run: tank 2 to the nozzles field model
A12.4 M5_DRYER1_RUN       dryer 1 fan motor M5 run                 field model
A12.5 M6_DRYER2_RUN       dryer 2 fan motor M6 run                 field model
A12.6 M7_CONVEYOR_RUN     chain conveyor motor M7 run              field model

A13.0 VALVE_A             component A valve open                   field model
A13.1 VALVE_B             component B valve open                   field model
A13.2 NOZZLE1_VALVE       nozzle 1 valve open (spray station 1)    field model
A13.3 NOZZLE2_VALVE       nozzle 2 valve open (spray station 2)    field model

Not used: E1.0 to E1.6, E2.7, E3.7, E5.7, E7.1 to E7.7, E8 to E15, A0 to A7,
  A9.7, A11.4 to A11.7, A12.7, A13.4 to A15.7.
